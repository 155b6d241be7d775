import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/company/interview_experience', 'Interview experience');
