import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/placement_preparation', 'Placement preparation');
