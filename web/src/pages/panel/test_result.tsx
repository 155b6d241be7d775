import { withLayout } from '@/layouts/withLayout';
import TestResultPage from '@/features/staff/online-tests/results/TestResultPage';

export default withLayout(TestResultPage, '/panel/test_result');
