import { withLayout } from '@/layouts/withLayout';
import QuizReportsPage from '@/features/staff/quizReports/QuizReportsPage';

export default withLayout(QuizReportsPage, '/panel/quiz_reports');
