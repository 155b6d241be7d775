import { withLearnerLayout } from '@/layouts/frames/learner';
import { placementGate } from '@/layouts/wrappers/placementGate';
import CataloguePage from '@/features/placement/CataloguePage';

export default withLearnerLayout(CataloguePage, '/app/placement_preparation', placementGate);
