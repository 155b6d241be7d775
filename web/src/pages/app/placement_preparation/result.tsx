import { withLayout } from '@/layouts/withLayout';
import { ResultView } from '@/features/placement/result/ResultView';

export default withLayout(ResultView, '/app/placement_preparation/result');
