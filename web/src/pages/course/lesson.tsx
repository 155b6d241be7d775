import { withLessonLayout } from '@/layouts/frames/lesson';
import PublicLessonPage from '@/features/courses/public/PublicLessonPage';

export default withLessonLayout(PublicLessonPage, '/course/lesson');
