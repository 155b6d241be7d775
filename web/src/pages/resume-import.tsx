import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/resume-import', 'Resume import');
