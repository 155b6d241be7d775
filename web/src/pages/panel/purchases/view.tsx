import { withLayout } from '@/layouts/withLayout';
import StudentPurchasesPage from '@/features/staff/purchases/StudentPurchasesPage';

export default withLayout(StudentPurchasesPage, '/panel/purchases/view');
