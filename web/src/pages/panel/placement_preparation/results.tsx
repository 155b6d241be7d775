import { withLayout } from '@/layouts/withLayout';
import PrepResultsPage from '@/features/staff/placement-content/PrepResultsPage';

export default withLayout(PrepResultsPage, '/panel/placement_preparation/results');
