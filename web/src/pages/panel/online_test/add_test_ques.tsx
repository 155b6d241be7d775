import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/online_test/add_test_ques', 'Add test ques');
