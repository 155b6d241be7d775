import { withStaffLayout } from '@/layouts/frames/staff';
import { notInDesktopAppPage } from '@/features/staff/NotInDesktopApp';

export default withStaffLayout(notInDesktopAppPage('Manage 3D Models'), '/panel/3d_models/manage');
