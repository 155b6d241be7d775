import { withStaffLayout } from '@/layouts/frames/staff';
import StudentPurchasesPage from '@/features/staff/purchases/StudentPurchasesPage';

export default withStaffLayout(StudentPurchasesPage, '/panel/purchases/view');
