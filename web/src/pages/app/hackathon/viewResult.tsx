import { withLearnerLayout } from '@/layouts/frames/learner';
import HackathonResultPage from '@/features/hackathons/HackathonResultPage';

export default withLearnerLayout(HackathonResultPage, '/app/hackathon/viewResult');
