import { withLayout } from '@/layouts/withLayout';
import ModelViewerPage from '@/features/models/ModelViewerPage';

export default withLayout(ModelViewerPage, '/3d_models/view');
