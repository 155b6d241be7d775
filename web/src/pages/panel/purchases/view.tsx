import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/purchases/view', 'View');
