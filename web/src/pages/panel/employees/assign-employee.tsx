import { withStaffLayout } from '@/layouts/frames/staff';
import AssignEmployeePage from '@/features/staff/employees/AssignEmployeePage';

export default withStaffLayout(AssignEmployeePage, '/panel/employees/assign-employee');
