import { withLayout } from '@/layouts/withLayout';
import { InterviewPage } from '@/features/interview/InterviewPage';

export default withLayout(InterviewPage, '/ai_interview');
