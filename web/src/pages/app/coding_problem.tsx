import { withLayout } from '@/layouts/withLayout';
import ProblemListPage from '@/features/practice/ProblemListPage';

export default withLayout(ProblemListPage, '/app/coding_problem');
