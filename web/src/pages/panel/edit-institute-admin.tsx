import { withLayout } from '@/layouts/withLayout';
import { EditInstituteAdminPage } from '@/features/staff/organisation/InstituteAdminPages';

export default withLayout(EditInstituteAdminPage, '/panel/edit-institute-admin');
