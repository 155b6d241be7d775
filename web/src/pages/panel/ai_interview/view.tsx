import { withLayout } from '@/layouts/withLayout';
import InterviewSetPage from '@/features/staff/placement-content/InterviewSetPage';

export default withLayout(InterviewSetPage, '/panel/ai_interview/view');
