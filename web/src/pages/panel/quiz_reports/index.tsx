import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/quiz_reports', 'Quiz reports');
