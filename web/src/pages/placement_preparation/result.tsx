import { withLayout } from '@/layouts/withLayout';
import { ResultView } from '@/features/placement/result/ResultView';

export default withLayout(ResultView, '/placement_preparation/result');
