import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/institute-admin', 'Institute admin');
