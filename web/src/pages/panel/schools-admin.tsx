import { withStaffLayout } from '@/layouts/frames/staff';
import { SchoolsAdminPage } from '@/features/staff/organisation/SchoolPages';

export default withStaffLayout(SchoolsAdminPage, '/panel/schools-admin');
