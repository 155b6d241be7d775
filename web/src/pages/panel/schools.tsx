import { withStaffLayout } from '@/layouts/frames/staff';
import { SchoolsPage } from '@/features/staff/organisation/SchoolPages';

export default withStaffLayout(SchoolsPage, '/panel/schools');
