import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import CheckpointPage from '@/features/practice/dsa/CheckpointPage';

export default withLearnerLayout(CheckpointPage, '/dsa/card/checkpoint', needsInternet);
