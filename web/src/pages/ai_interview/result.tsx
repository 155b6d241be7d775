import { withLayout } from '@/layouts/withLayout';
import { InterviewResultPage } from '@/features/interview/ResultPage';

export default withLayout(InterviewResultPage, '/ai_interview/result');
