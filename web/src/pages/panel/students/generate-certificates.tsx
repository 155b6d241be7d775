import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/students/generate-certificates', 'Generate certificates');
