import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import LearnPage from '@/features/practice/dsa/LearnPage';

export default withLearnerLayout(LearnPage, '/dsa/card/learn', needsInternet);
