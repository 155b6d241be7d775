import { withStaffLayout } from '@/layouts/frames/staff';
import { InstitutesPage } from '@/features/staff/organisation/InstitutePages';

export default withStaffLayout(InstitutesPage, '/panel/institute');
