import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/virtual_labs/v', 'V');
