import { withStaffLayout } from '@/layouts/frames/staff';
import DetailsPage from '@/features/staff/placement-content/DetailsPage';

export default withStaffLayout(DetailsPage, '/panel/company/details');
