import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/virtual_labs', 'Virtual labs');
