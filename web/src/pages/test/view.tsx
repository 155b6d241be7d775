import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/test/view', 'View');
