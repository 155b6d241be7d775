import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/test_result', 'Test result');
