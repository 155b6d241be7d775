import { withLearnerLayout } from '@/layouts/frames/learner';
import LessonViewerPage from '@/features/courses/lesson/LessonViewerPage';

export default withLearnerLayout(LessonViewerPage, '/app/my_courses/lesson');
