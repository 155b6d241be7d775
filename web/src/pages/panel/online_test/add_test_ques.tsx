import { withLayout } from '@/layouts/withLayout';
import QuestionListPage from '@/features/staff/online-tests/QuestionListPage';

const AddTestQuestions = () => <QuestionListPage title="Add Test Questions" />;

export default withLayout(AddTestQuestions, '/panel/online_test/add_test_ques');
