import { withLayout } from '@/layouts/withLayout';
import { EditInstructorPage } from '@/features/staff/organisation/InstructorPages';

export default withLayout(EditInstructorPage, '/panel/edit-instructor');
