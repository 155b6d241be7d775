import { withLayout } from '@/layouts/withLayout';
import { spaced } from '@/features/placement/PlacementPage';
import DetailsPage from '@/features/placement/DetailsPage';

export default withLayout(spaced(DetailsPage), '/app/placement_preparation/details');
