import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/courses/preview', 'Preview');
