import { withLayout } from '@/layouts/withLayout';
import StudentsPage from '@/features/staff/students/StudentsPage';

export default withLayout(StudentsPage, '/panel/students');
