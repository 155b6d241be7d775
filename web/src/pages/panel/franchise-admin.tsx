import { withLayout } from '@/layouts/withLayout';
import { FranchiseAdminPage } from '@/features/staff/organisation/FranchisePages';

export default withLayout(FranchiseAdminPage, '/panel/franchise-admin');
