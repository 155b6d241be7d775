import { withStaffLayout } from '@/layouts/frames/staff';
import DashboardPage from '@/features/staff/dashboard/DashboardPage';

export default withStaffLayout(DashboardPage, '/panel');
