import { withLayout } from '@/layouts/withLayout';
import StaffPurchasesPage from '@/features/staff/purchases/PurchasesPage';

export default withLayout(StaffPurchasesPage, '/panel/purchases');
