import { withStaffLayout } from '@/layouts/frames/staff';
import PrepResultsPage from '@/features/staff/placement-content/PrepResultsPage';

export default withStaffLayout(PrepResultsPage, '/panel/placement_preparation/results');
