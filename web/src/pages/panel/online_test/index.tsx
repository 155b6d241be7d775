import { withLayout } from '@/layouts/withLayout';
import TestListPage from '@/features/staff/online-tests/TestListPage';

export default withLayout(TestListPage, '/panel/online_test');
