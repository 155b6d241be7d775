import { withLayout } from '@/layouts/withLayout';
import { ProblemEditorPage } from '@/features/staff/content/ProblemEditorPage';

export default withLayout(ProblemEditorPage, '/panel/coding_problem/add_problem');
