import { withLayout } from '@/layouts/withLayout';
import ReportPage from '@/features/placement/report/ReportPage';

export default withLayout(ReportPage, '/app/placement_preparation/dashboard/details');
