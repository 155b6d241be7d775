import { withStaffLayout } from '@/layouts/frames/staff';
import { StaffLessonPage } from '@/features/staff/catalogue/StaffLessonPage';

export default withStaffLayout(StaffLessonPage, '/panel/my_courses/lesson');
