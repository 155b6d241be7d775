import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import ProblemListPage from '@/features/practice/ProblemListPage';

export default withLearnerLayout(ProblemListPage, '/app/coding_problem', needsInternet);
