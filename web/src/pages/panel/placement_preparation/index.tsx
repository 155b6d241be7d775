import { withLayout } from '@/layouts/withLayout';
import PrepTestsPage from '@/features/staff/placement-content/PrepTestsPage';

export default withLayout(PrepTestsPage, '/panel/placement_preparation');
