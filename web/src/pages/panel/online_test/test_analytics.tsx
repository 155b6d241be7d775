import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/online_test/test_analytics', 'Test analytics');
