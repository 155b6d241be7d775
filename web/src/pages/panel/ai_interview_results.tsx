import { withLayout } from '@/layouts/withLayout';
import InterviewResultsPage from '@/features/staff/placement-content/InterviewResultsPage';

export default withLayout(InterviewResultsPage, '/panel/ai_interview_results');
