import { withStaffLayout } from '@/layouts/frames/staff';
import StaffPurchasesPage from '@/features/staff/purchases/PurchasesPage';

export default withStaffLayout(StaffPurchasesPage, '/panel/purchases');
