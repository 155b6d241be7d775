import { withLayout } from '@/layouts/withLayout';
import { TransferPage } from '@/features/staff/students/TransferPage';

const Page = () => <TransferPage bySemester={true} />;

export default withLayout(Page, '/panel/students/student_divisions');
