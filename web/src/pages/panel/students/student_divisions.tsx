import { withStaffLayout } from '@/layouts/frames/staff';
import { TransferPage } from '@/features/staff/students/TransferPage';

const Page = () => <TransferPage bySemester={true} />;

export default withStaffLayout(Page, '/panel/students/student_divisions');
