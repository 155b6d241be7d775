import { withLayout } from '@/layouts/withLayout';
import DashboardPage from '@/features/courses/DashboardPage';

export default withLayout(DashboardPage, '/app');
