import { withStaffLayout } from '@/layouts/frames/staff';
import EditEmployeePage from '@/features/staff/employees/EditEmployeePage';

export default withStaffLayout(EditEmployeePage, '/panel/employees/edit-employee');
