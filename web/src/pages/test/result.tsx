import { withLayout } from '@/layouts/withLayout';
import { ResultPage } from '@/features/online-tests/results/ResultPage';

export default withLayout(ResultPage, '/test/result');
