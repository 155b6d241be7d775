import { withLayout } from '@/layouts/withLayout';
import OverviewPage from '@/features/placement/overview/OverviewPage';

export default withLayout(OverviewPage, '/app/placement_preparation/dashboard');
