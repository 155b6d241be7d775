import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/research-assistant', 'Research assistant');
