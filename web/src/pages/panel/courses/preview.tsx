import { withLayout } from '@/layouts/withLayout';
import CoursePreviewPage from '@/features/staff/course-editor/CoursePreviewPage';

export default withLayout(CoursePreviewPage, '/panel/courses/preview');
