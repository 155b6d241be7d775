import { withBlankLayout } from '@/layouts/frames/blank';
import ModelViewerPage from '@/features/models/ModelViewerPage';

export default withBlankLayout(ModelViewerPage, '/3d_models/view');
