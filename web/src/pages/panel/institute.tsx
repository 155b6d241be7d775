import { withLayout } from '@/layouts/withLayout';
import { InstitutesPage } from '@/features/staff/organisation/InstitutePages';

export default withLayout(InstitutesPage, '/panel/institute');
