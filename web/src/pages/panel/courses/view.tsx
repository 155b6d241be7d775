import { withLayout } from '@/layouts/withLayout';
import CourseEditorPage from '@/features/staff/course-editor/CourseEditorPage';

export default withLayout(CourseEditorPage, '/panel/courses/view');
