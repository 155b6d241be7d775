import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/3d_models', '3D models');
