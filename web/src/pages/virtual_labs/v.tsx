import { withBlankLayout } from '@/layouts/frames/blank';
import ServerLabViewer from '@/features/labs/ServerLabViewer';

export default withBlankLayout(ServerLabViewer, '/virtual_labs/v');
