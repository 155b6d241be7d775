import { withStaffLayout } from '@/layouts/frames/staff';
import { notInDesktopAppPage } from '@/features/staff/NotInDesktopApp';

export default withStaffLayout(notInDesktopAppPage('Lab Examples'), '/panel/lab_examples');
