import { withLayout } from '@/layouts/withLayout';
import SubjectListPage from '@/features/courses/SubjectListPage';

export default withLayout(SubjectListPage, '/app/my_courses');
