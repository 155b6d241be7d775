import { withLayout } from '@/layouts/withLayout';
import { StaffHackathonsPage } from '@/features/staff/content/StaffHackathonsPage';

export default withLayout(StaffHackathonsPage, '/panel/hackathon');
