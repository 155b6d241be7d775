import { withStaffLayout } from '@/layouts/frames/staff';
import { FranchiseAdminPage } from '@/features/staff/organisation/FranchisePages';

export default withStaffLayout(FranchiseAdminPage, '/panel/franchise-admin');
