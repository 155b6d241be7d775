import { withStaffLayout } from '@/layouts/frames/staff';
import { EditInstructorPage } from '@/features/staff/organisation/InstructorPages';

export default withStaffLayout(EditInstructorPage, '/panel/edit-instructor');
