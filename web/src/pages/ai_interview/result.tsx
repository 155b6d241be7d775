import { withNoLayout } from '@/layouts/frames/none';
import { InterviewResultPage } from '@/features/interview/ResultPage';

export default withNoLayout(InterviewResultPage, '/ai_interview/result');
