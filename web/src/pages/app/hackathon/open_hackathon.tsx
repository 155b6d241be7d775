import { withLearnerLayout } from '@/layouts/frames/learner';
import OpenHackathonPage from '@/features/hackathons/OpenHackathonPage';

export default withLearnerLayout(OpenHackathonPage, '/app/hackathon/open_hackathon');
