import { withStaffLayout } from '@/layouts/frames/staff';
import StudentsPage from '@/features/staff/students/StudentsPage';

export default withStaffLayout(StudentsPage, '/panel/students');
