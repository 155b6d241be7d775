import { withStaffLayout } from '@/layouts/frames/staff';
import { InstituteAdminsPage } from '@/features/staff/organisation/InstituteAdminPages';

export default withStaffLayout(InstituteAdminsPage, '/panel/institute-admin');
