import { withLayout } from '@/layouts/withLayout';
import PurchasesPage from '@/features/records/PurchasesPage';

export default withLayout(PurchasesPage, '/app/purchases');
