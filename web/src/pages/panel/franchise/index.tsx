import { withLayout } from '@/layouts/withLayout';
import { FranchisePage } from '@/features/staff/organisation/FranchisePages';

export default withLayout(FranchisePage, '/panel/franchise');
