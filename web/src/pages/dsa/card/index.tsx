import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/dsa/card', 'Card');
