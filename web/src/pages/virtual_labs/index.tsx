import { withLayout } from '@/layouts/withLayout';
import PublicIndexPage from '@/features/labs/PublicIndexPage';

export default withLayout(PublicIndexPage, '/virtual_labs');
