import { withLayout } from '@/layouts/withLayout';
import LessonViewerPage from '@/features/courses/lesson/LessonViewerPage';

export default withLayout(LessonViewerPage, '/app/my_courses/lesson');
