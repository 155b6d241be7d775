import { withLearnerLayout } from '@/layouts/frames/learner';
import { ResultPage } from '@/features/online-tests/results/ResultPage';

export default withLearnerLayout(ResultPage, '/test/result');
