import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/my_labs', 'My labs');
