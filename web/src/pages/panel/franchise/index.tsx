import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/franchise', 'Franchise');
