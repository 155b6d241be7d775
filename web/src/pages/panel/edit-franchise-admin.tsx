import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/edit-franchise-admin', 'Edit franchise admin');
