import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/company/resume_templates', 'Resume templates');
