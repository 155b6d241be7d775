import { withStaffLayout } from '@/layouts/frames/staff';
import { CreateHackathonPage } from '@/features/staff/content/CreateHackathonPage';

export default withStaffLayout(CreateHackathonPage, '/panel/hackathon/create_hackathon');
