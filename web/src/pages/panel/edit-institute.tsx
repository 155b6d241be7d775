import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/edit-institute', 'Edit institute');
