import { withLayout } from '@/layouts/withLayout';
import PublicLessonPage from '@/features/courses/public/PublicLessonPage';

export default withLayout(PublicLessonPage, '/course/lesson');
