import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/profile', 'Profile');
