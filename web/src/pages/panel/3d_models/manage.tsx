import { withLayout } from '@/layouts/withLayout';
import { notInDesktopAppPage } from '@/features/staff/NotInDesktopApp';

export default withLayout(notInDesktopAppPage('Manage 3D Models'), '/panel/3d_models/manage');
