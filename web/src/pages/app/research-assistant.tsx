import { withLayout } from '@/layouts/withLayout';
import ResearchAssistantPage from '@/features/research/ResearchAssistantPage';

export default withLayout(ResearchAssistantPage, '/app/research-assistant');
