import { withLayout } from '@/layouts/withLayout';
import AssignEmployeePage from '@/features/staff/employees/AssignEmployeePage';

export default withLayout(AssignEmployeePage, '/panel/employees/assign-employee');
