import { withLearnerLayout } from '@/layouts/frames/learner';
import CourseLandingPage from '@/features/courses/public/CourseLandingPage';

export default withLearnerLayout(CourseLandingPage, '/app/course');
