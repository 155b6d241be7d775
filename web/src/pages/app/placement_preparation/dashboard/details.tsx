import { withLearnerLayout } from '@/layouts/frames/learner';
import { spaced } from '@/features/placement/PlacementPage';
import ReportPage from '@/features/placement/report/ReportPage';

export default withLearnerLayout(spaced(ReportPage), '/app/placement_preparation/dashboard/details');
