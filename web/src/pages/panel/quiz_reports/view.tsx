import { withLayout } from '@/layouts/withLayout';
import QuizReportViewPage from '@/features/staff/quizReports/QuizReportViewPage';

export default withLayout(QuizReportViewPage, '/panel/quiz_reports/view');
