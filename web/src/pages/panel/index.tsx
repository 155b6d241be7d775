import { withLayout } from '@/layouts/withLayout';
import DashboardPage from '@/features/staff/dashboard/DashboardPage';

export default withLayout(DashboardPage, '/panel');
