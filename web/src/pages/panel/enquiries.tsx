import { withLayout } from '@/layouts/withLayout';
import { notInDesktopAppPage } from '@/features/staff/NotInDesktopApp';

export default withLayout(notInDesktopAppPage('Enquiries'), '/panel/enquiries');
