import { withNoLayout } from '@/layouts/frames/none';
import { InterviewPage } from '@/features/interview/InterviewPage';

export default withNoLayout(InterviewPage, '/ai_interview');
