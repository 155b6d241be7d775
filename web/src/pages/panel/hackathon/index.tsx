import { withStaffLayout } from '@/layouts/frames/staff';
import { StaffHackathonsPage } from '@/features/staff/content/StaffHackathonsPage';

export default withStaffLayout(StaffHackathonsPage, '/panel/hackathon');
