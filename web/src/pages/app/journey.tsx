import { withLearnerLayout } from '@/layouts/frames/learner';
import JourneyPage from '@/features/courses/JourneyPage';

export default withLearnerLayout(JourneyPage, '/app/journey');
