import { withLayout } from '@/layouts/withLayout';
import EditStudentPage from '@/features/staff/students/EditStudentPage';

export default withLayout(EditStudentPage, '/panel/edit-student');
