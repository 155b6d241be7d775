import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/franchise-admin', 'Franchise admin');
