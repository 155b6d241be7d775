import { withStaffLayout } from '@/layouts/frames/staff';
import TestListPage from '@/features/staff/online-tests/TestListPage';

export default withStaffLayout(TestListPage, '/panel/online_test');
