import { withStaffLayout } from '@/layouts/frames/staff';
import EditStudentPage from '@/features/staff/students/EditStudentPage';

export default withStaffLayout(EditStudentPage, '/panel/edit-student');
