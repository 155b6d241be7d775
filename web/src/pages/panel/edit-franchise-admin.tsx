import { withStaffLayout } from '@/layouts/frames/staff';
import { EditFranchiseAdminPage } from '@/features/staff/organisation/FranchisePages';

export default withStaffLayout(EditFranchiseAdminPage, '/panel/edit-franchise-admin');
