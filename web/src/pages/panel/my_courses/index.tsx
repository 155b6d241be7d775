import { withStaffLayout } from '@/layouts/frames/staff';
import { MyCoursesPage } from '@/features/staff/catalogue/MyCoursesPage';

export default withStaffLayout(MyCoursesPage, '/panel/my_courses');
