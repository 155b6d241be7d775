import { withStaffLayout } from '@/layouts/frames/staff';
import { FranchisePage } from '@/features/staff/organisation/FranchisePages';

export default withStaffLayout(FranchisePage, '/panel/franchise');
