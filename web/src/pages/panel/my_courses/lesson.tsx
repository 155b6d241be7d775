import { withLayout } from '@/layouts/withLayout';
import { StaffLessonPage } from '@/features/staff/catalogue/StaffLessonPage';

export default withLayout(StaffLessonPage, '/panel/my_courses/lesson');
