import { withLayout } from '@/layouts/withLayout';
import HackathonsPage from '@/features/hackathons/HackathonsPage';

export default withLayout(HackathonsPage, '/app/hackathon');
