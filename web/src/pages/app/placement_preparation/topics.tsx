import { withLearnerLayout } from '@/layouts/frames/learner';
import { placementGate } from '@/layouts/wrappers/placementGate';
import { spaced } from '@/features/placement/PlacementPage';
import { TopicsShell } from '@/features/placement/result/TopicsShell';

export default withLearnerLayout(spaced(TopicsShell), '/app/placement_preparation/topics', placementGate);
