import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import TopicCardPage from '@/features/practice/dsa/TopicCardPage';

export default withLearnerLayout(TopicCardPage, '/dsa/card', needsInternet);
