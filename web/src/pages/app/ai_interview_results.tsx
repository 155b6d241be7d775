import { withLayout } from '@/layouts/withLayout';
import { InterviewsPage } from '@/features/interview/InterviewsPage';

export default withLayout(InterviewsPage, '/app/ai_interview_results');
