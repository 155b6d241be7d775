import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/company/syllabus', 'Syllabus');
