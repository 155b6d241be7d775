import { withLayout } from '@/layouts/withLayout';
import { StaffHackathonResultPage } from '@/features/staff/content/StaffHackathonResultPage';

export default withLayout(StaffHackathonResultPage, '/panel/hackathon/hackathon_result');
