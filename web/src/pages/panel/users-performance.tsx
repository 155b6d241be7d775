import { withLayout } from '@/layouts/withLayout';
import UsersPerformancePage from '@/features/staff/dashboard/UsersPerformancePage';

export default withLayout(UsersPerformancePage, '/panel/users-performance');
