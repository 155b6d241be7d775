import { withLayout } from '@/layouts/withLayout';
import { TransferPage } from '@/features/staff/students/TransferPage';

const Page = () => <TransferPage bySemester={false} />;

export default withLayout(Page, '/panel/students/student_cat_divisions');
