import { withStaffLayout } from '@/layouts/frames/staff';
import QuestionsPage from '@/features/staff/placement-content/QuestionsPage';

export default withStaffLayout(QuestionsPage, '/panel/placement_preparation/add_ques');
