import { withStaffLayout } from '@/layouts/frames/staff';
import InterviewResultsPage from '@/features/staff/placement-content/InterviewResultsPage';

export default withStaffLayout(InterviewResultsPage, '/panel/ai_interview_results');
