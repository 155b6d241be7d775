import { withLearnerLayout } from '@/layouts/frames/learner';
import { OpenTestPage } from '@/features/placement/attempts/OpenTestPage';

export default withLearnerLayout(OpenTestPage, '/app/placement_preparation/open');
