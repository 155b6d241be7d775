import { withLayout } from '@/layouts/withLayout';
import { RunnerPage } from '@/features/placement/runner/RunnerPage';

export default withLayout(RunnerPage, '/placement_preparation');
