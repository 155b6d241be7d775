import { withStaffLayout } from '@/layouts/frames/staff';
import { EditInstituteAdminPage } from '@/features/staff/organisation/InstituteAdminPages';

export default withStaffLayout(EditInstituteAdminPage, '/panel/edit-institute-admin');
