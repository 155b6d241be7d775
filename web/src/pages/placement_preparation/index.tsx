import { withBlankLayout } from '@/layouts/frames/blank';
import { placementGate } from '@/layouts/wrappers/placementGate';
import { RunnerPage } from '@/features/placement/runner/RunnerPage';

export default withBlankLayout(RunnerPage, '/placement_preparation', placementGate);
