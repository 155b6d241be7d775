import { withLayout } from '@/layouts/withLayout';
import { EditInstitutePage } from '@/features/staff/organisation/InstitutePages';

export default withLayout(EditInstitutePage, '/panel/edit-institute');
