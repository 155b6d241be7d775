import { withLayout } from '@/layouts/withLayout';
import DetailsPage from '@/features/placement/DetailsPage';

export default withLayout(DetailsPage, '/app/placement_preparation/details');
