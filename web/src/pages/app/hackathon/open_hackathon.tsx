import { withLayout } from '@/layouts/withLayout';
import OpenHackathonPage from '@/features/hackathons/OpenHackathonPage';

export default withLayout(OpenHackathonPage, '/app/hackathon/open_hackathon');
