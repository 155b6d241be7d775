import { withStaffLayout } from '@/layouts/frames/staff';
import OpenHackathonPage from '@/features/hackathons/OpenHackathonPage';

export default withStaffLayout(OpenHackathonPage, '/panel/hackathon/open_hackathon');
