import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/certificate/view', 'View');
