import { withLayout } from '@/layouts/withLayout';
import EmployeesPage from '@/features/staff/employees/EmployeesPage';

export default withLayout(EmployeesPage, '/panel/employees');
