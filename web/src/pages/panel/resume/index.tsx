import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/resume', 'Resume');
