import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/online_test', 'Online test');
