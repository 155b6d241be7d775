import { withBlankLayout } from '@/layouts/frames/blank';
import ViewerPage from '@/features/labs/ViewerPage';

export default withBlankLayout(ViewerPage, '/virtual_labs/view');
