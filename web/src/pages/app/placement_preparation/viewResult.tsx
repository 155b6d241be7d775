import { withLearnerLayout } from '@/layouts/frames/learner';
import { AttemptsPage } from '@/features/placement/attempts/AttemptsPage';

export default withLearnerLayout(AttemptsPage, '/app/placement_preparation/viewResult');
