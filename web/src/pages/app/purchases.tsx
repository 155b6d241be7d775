import { withLearnerLayout } from '@/layouts/frames/learner';
import PurchasesPage from '@/features/records/PurchasesPage';

export default withLearnerLayout(PurchasesPage, '/app/purchases');
