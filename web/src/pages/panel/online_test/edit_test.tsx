import { withLayout } from '@/layouts/withLayout';
import QuestionListPage from '@/features/staff/online-tests/QuestionListPage';

const EditTest = () => <QuestionListPage title="Edit Test" />;

export default withLayout(EditTest, '/panel/online_test/edit_test');
