import { withLayout } from '@/layouts/withLayout';
import { TeamPage } from '@/features/staff/organisation/TeamPage';

export default withLayout(TeamPage, '/panel/team');
