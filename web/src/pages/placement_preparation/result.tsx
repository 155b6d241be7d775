import { withBlankLayout } from '@/layouts/frames/blank';
import { placementGate } from '@/layouts/wrappers/placementGate';
import { ResultView } from '@/features/placement/result/ResultView';

export default withBlankLayout(ResultView, '/placement_preparation/result', placementGate);
