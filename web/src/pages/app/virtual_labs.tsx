import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/virtual_labs', 'Virtual labs');
