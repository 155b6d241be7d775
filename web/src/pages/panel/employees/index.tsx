import { withStaffLayout } from '@/layouts/frames/staff';
import EmployeesPage from '@/features/staff/employees/EmployeesPage';

export default withStaffLayout(EmployeesPage, '/panel/employees');
