import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/users-performance', 'Users performance');
