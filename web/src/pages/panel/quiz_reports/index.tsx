import { withStaffLayout } from '@/layouts/frames/staff';
import QuizReportsPage from '@/features/staff/quizReports/QuizReportsPage';

export default withStaffLayout(QuizReportsPage, '/panel/quiz_reports');
