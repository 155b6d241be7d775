import { withLayout } from '@/layouts/withLayout';
import { ProblemBankPage } from '@/features/staff/content/ProblemBankPage';

export default withLayout(ProblemBankPage, '/panel/coding_problem');
