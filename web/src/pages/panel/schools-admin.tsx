import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/schools-admin', 'Schools admin');
