import { withLearnerLayout } from '@/layouts/frames/learner';
import { InterviewsPage } from '@/features/interview/InterviewsPage';

export default withLearnerLayout(InterviewsPage, '/app/ai_interview_results');
