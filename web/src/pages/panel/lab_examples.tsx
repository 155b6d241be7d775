import { withLayout } from '@/layouts/withLayout';
import { notInDesktopAppPage } from '@/features/staff/NotInDesktopApp';

export default withLayout(notInDesktopAppPage('Lab Examples'), '/panel/lab_examples');
