import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/setup', 'Setup');
