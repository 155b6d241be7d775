import { withLayout } from '@/layouts/withLayout';
import { EditFranchisePage } from '@/features/staff/organisation/FranchisePages';

export default withLayout(EditFranchisePage, '/panel/franchise/edit');
