import { withStaffLayout } from '@/layouts/frames/staff';
import ResearchAssistantPage from '@/features/research/ResearchAssistantPage';

export default withStaffLayout(ResearchAssistantPage, '/panel/research-assistant');
