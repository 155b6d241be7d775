import { withStaffLayout } from '@/layouts/frames/staff';
import { InstructorsPage } from '@/features/staff/organisation/InstructorPages';

export default withStaffLayout(InstructorsPage, '/panel/instructors');
