import { withStaffLayout } from '@/layouts/frames/staff';
import { TeamPage } from '@/features/staff/organisation/TeamPage';

export default withStaffLayout(TeamPage, '/panel/team');
