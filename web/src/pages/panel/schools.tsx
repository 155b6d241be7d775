import { withLayout } from '@/layouts/withLayout';
import { SchoolsPage } from '@/features/staff/organisation/SchoolPages';

export default withLayout(SchoolsPage, '/panel/schools');
