import { withDefaultLayout } from '@/layouts/frames/default';
import PublicIndexPage from '@/features/labs/PublicIndexPage';

export default withDefaultLayout(PublicIndexPage, '/virtual_labs');
