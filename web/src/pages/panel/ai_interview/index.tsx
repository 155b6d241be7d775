import { withLayout } from '@/layouts/withLayout';
import InterviewSetsPage from '@/features/staff/placement-content/InterviewSetsPage';

export default withLayout(InterviewSetsPage, '/panel/ai_interview');
