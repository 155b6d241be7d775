import { withStaffLayout } from '@/layouts/frames/staff';
import InterviewSetsPage from '@/features/staff/placement-content/InterviewSetsPage';

export default withStaffLayout(InterviewSetsPage, '/panel/ai_interview');
