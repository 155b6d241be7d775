import { withLayout } from '@/layouts/withLayout';
import { spaced } from '@/features/placement/PlacementPage';
import ReportPage from '@/features/placement/report/ReportPage';

export default withLayout(spaced(ReportPage), '/app/placement_preparation/dashboard/details');
