import { withStaffLayout } from '@/layouts/frames/staff';
import { TransferPage } from '@/features/staff/students/TransferPage';

const Page = () => <TransferPage bySemester={false} />;

export default withStaffLayout(Page, '/panel/students/student_cat_divisions');
