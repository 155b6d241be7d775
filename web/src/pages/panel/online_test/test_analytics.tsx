import { withLayout } from '@/layouts/withLayout';
import QuestionAnalysisPage from '@/features/staff/online-tests/QuestionAnalysisPage';

export default withLayout(QuestionAnalysisPage, '/panel/online_test/test_analytics');
