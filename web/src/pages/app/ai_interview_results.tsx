import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/ai_interview_results', 'AI interview results');
