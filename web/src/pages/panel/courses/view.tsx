import { withStaffLayout } from '@/layouts/frames/staff';
import CourseEditorPage from '@/features/staff/course-editor/CourseEditorPage';

export default withStaffLayout(CourseEditorPage, '/panel/courses/view');
