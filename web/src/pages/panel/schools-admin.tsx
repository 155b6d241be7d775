import { withLayout } from '@/layouts/withLayout';
import { SchoolsAdminPage } from '@/features/staff/organisation/SchoolPages';

export default withLayout(SchoolsAdminPage, '/panel/schools-admin');
