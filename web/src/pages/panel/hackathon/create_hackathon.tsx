import { withLayout } from '@/layouts/withLayout';
import { CreateHackathonPage } from '@/features/staff/content/CreateHackathonPage';

export default withLayout(CreateHackathonPage, '/panel/hackathon/create_hackathon');
