import { withStaffLayout } from '@/layouts/frames/staff';
import { EditInstitutePage } from '@/features/staff/organisation/InstitutePages';

export default withStaffLayout(EditInstitutePage, '/panel/edit-institute');
