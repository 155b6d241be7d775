import { withStaffLayout } from '@/layouts/frames/staff';
import { ProblemBankPage } from '@/features/staff/content/ProblemBankPage';

export default withStaffLayout(ProblemBankPage, '/panel/coding_problem');
