import { withDefaultLayout } from '@/layouts/frames/default';
import { ResultView } from '@/features/placement/result/ResultView';

export default withDefaultLayout(ResultView, '/app/placement_preparation/result');
