import { withLayout } from '@/layouts/withLayout';
import DetailsPage from '@/features/staff/placement-content/DetailsPage';

export default withLayout(DetailsPage, '/panel/company/details');
