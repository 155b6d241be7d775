import { withStaffLayout } from '@/layouts/frames/staff';
import InterviewSetPage from '@/features/staff/placement-content/InterviewSetPage';

export default withStaffLayout(InterviewSetPage, '/panel/ai_interview/view');
