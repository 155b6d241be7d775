import { withLayout } from '@/layouts/withLayout';
import { spaced } from '@/features/placement/PlacementPage';
import OverviewPage from '@/features/placement/overview/OverviewPage';

export default withLayout(spaced(OverviewPage), '/app/placement_preparation/dashboard');
