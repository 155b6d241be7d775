import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/purchase_details', 'Purchase details');
