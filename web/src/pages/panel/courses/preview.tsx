import { withStaffLayout } from '@/layouts/frames/staff';
import CoursePreviewPage from '@/features/staff/course-editor/CoursePreviewPage';

export default withStaffLayout(CoursePreviewPage, '/panel/courses/preview');
