import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/research-assistant', 'Research assistant');
