import { withStaffLayout } from '@/layouts/frames/staff';
import QuestionAnalysisPage from '@/features/staff/online-tests/QuestionAnalysisPage';

export default withStaffLayout(QuestionAnalysisPage, '/panel/online_test/test_analytics');
