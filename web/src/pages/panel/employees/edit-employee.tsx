import { withLayout } from '@/layouts/withLayout';
import EditEmployeePage from '@/features/staff/employees/EditEmployeePage';

export default withLayout(EditEmployeePage, '/panel/employees/edit-employee');
