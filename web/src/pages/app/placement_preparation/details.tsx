import { withLearnerLayout } from '@/layouts/frames/learner';
import { placementGate } from '@/layouts/wrappers/placementGate';
import { spaced } from '@/features/placement/PlacementPage';
import DetailsPage from '@/features/placement/DetailsPage';

export default withLearnerLayout(spaced(DetailsPage), '/app/placement_preparation/details', placementGate);
