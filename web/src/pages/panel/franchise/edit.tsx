import { withStaffLayout } from '@/layouts/frames/staff';
import { EditFranchisePage } from '@/features/staff/organisation/FranchisePages';

export default withStaffLayout(EditFranchisePage, '/panel/franchise/edit');
