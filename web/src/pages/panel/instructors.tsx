import { withLayout } from '@/layouts/withLayout';
import { InstructorsPage } from '@/features/staff/organisation/InstructorPages';

export default withLayout(InstructorsPage, '/panel/instructors');
