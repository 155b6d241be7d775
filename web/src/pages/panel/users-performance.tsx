import { withStaffLayout } from '@/layouts/frames/staff';
import UsersPerformancePage from '@/features/staff/dashboard/UsersPerformancePage';

export default withStaffLayout(UsersPerformancePage, '/panel/users-performance');
