import { withStaffLayout } from '@/layouts/frames/staff';
import { ProblemEditorPage } from '@/features/staff/content/ProblemEditorPage';

export default withStaffLayout(ProblemEditorPage, '/panel/coding_problem/add_problem');
