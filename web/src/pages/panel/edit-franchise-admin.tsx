import { withLayout } from '@/layouts/withLayout';
import { EditFranchiseAdminPage } from '@/features/staff/organisation/FranchisePages';

export default withLayout(EditFranchiseAdminPage, '/panel/edit-franchise-admin');
