import { withStaffLayout } from '@/layouts/frames/staff';
import PrepTestsPage from '@/features/staff/placement-content/PrepTestsPage';

export default withStaffLayout(PrepTestsPage, '/panel/placement_preparation');
