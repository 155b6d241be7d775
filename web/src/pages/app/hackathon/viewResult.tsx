import { withLayout } from '@/layouts/withLayout';
import HackathonResultPage from '@/features/hackathons/HackathonResultPage';

export default withLayout(HackathonResultPage, '/app/hackathon/viewResult');
