import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/sign_in', 'Sign In');
