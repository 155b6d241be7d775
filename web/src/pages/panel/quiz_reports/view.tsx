import { withStaffLayout } from '@/layouts/frames/staff';
import QuizReportViewPage from '@/features/staff/quizReports/QuizReportViewPage';

export default withStaffLayout(QuizReportViewPage, '/panel/quiz_reports/view');
