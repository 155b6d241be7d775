import { withLearnerLayout } from '@/layouts/frames/learner';
import { spaced } from '@/features/placement/PlacementPage';
import OverviewPage from '@/features/placement/overview/OverviewPage';

export default withLearnerLayout(spaced(OverviewPage), '/app/placement_preparation/dashboard');
