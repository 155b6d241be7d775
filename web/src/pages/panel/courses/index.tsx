import { withLayout } from '@/layouts/withLayout';
import { CoursesPage } from '@/features/staff/catalogue/CoursesPage';

export default withLayout(CoursesPage, '/panel/courses');
