import { withStaffLayout } from '@/layouts/frames/staff';
import { StaffHackathonResultPage } from '@/features/staff/content/StaffHackathonResultPage';

export default withStaffLayout(StaffHackathonResultPage, '/panel/hackathon/hackathon_result');
