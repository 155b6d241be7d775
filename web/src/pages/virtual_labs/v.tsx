import { withLayout } from '@/layouts/withLayout';
import ServerLabViewer from '@/features/labs/ServerLabViewer';

export default withLayout(ServerLabViewer, '/virtual_labs/v');
