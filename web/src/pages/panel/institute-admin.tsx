import { withLayout } from '@/layouts/withLayout';
import { InstituteAdminsPage } from '@/features/staff/organisation/InstituteAdminPages';

export default withLayout(InstituteAdminsPage, '/panel/institute-admin');
