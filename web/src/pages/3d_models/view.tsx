import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/3d_models/view', 'View');
