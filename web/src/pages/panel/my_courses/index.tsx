import { withLayout } from '@/layouts/withLayout';
import { MyCoursesPage } from '@/features/staff/catalogue/MyCoursesPage';

export default withLayout(MyCoursesPage, '/panel/my_courses');
