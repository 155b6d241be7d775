import { withStaffLayout } from '@/layouts/frames/staff';
import QuestionListPage from '@/features/staff/online-tests/QuestionListPage';

const AddTestQuestions = () => <QuestionListPage title="Add Test Questions" />;

export default withStaffLayout(AddTestQuestions, '/panel/online_test/add_test_ques');
