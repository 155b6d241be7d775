import { withLayout } from '@/layouts/withLayout';
import DsaOverviewPage from '@/features/practice/dsa/DsaOverviewPage';

export default withLayout(DsaOverviewPage, '/dsa');
