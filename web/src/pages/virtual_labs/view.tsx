import { withLayout } from '@/layouts/withLayout';
import ViewerPage from '@/features/labs/ViewerPage';

export default withLayout(ViewerPage, '/virtual_labs/view');
