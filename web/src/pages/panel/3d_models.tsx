import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/3d_models', '3D models');
