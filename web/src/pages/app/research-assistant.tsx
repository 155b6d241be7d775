import { withLearnerLayout } from '@/layouts/frames/learner';
import ResearchAssistantPage from '@/features/research/ResearchAssistantPage';

export default withLearnerLayout(ResearchAssistantPage, '/app/research-assistant');
