import { withStaffLayout } from '@/layouts/frames/staff';
import { CoursesPage } from '@/features/staff/catalogue/CoursesPage';

export default withStaffLayout(CoursesPage, '/panel/courses');
