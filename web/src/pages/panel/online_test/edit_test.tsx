import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/online_test/edit_test', 'Edit test');
