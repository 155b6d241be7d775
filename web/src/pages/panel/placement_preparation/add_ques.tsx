import { withLayout } from '@/layouts/withLayout';
import QuestionsPage from '@/features/staff/placement-content/QuestionsPage';

export default withLayout(QuestionsPage, '/panel/placement_preparation/add_ques');
