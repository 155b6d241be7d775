import { withLayout } from '@/layouts/withLayout';
import OpenHackathonPage from '@/features/hackathons/OpenHackathonPage';

export default withLayout(OpenHackathonPage, '/panel/hackathon/open_hackathon');
