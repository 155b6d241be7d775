import { withStaffLayout } from '@/layouts/frames/staff';
import QuestionListPage from '@/features/staff/online-tests/QuestionListPage';

const EditTest = () => <QuestionListPage title="Edit Test" />;

export default withStaffLayout(EditTest, '/panel/online_test/edit_test');
