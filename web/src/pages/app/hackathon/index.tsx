import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import HackathonsPage from '@/features/hackathons/HackathonsPage';

export default withLearnerLayout(HackathonsPage, '/app/hackathon', needsInternet);
