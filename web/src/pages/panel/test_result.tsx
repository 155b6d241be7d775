import { withStaffLayout } from '@/layouts/frames/staff';
import TestResultPage from '@/features/staff/online-tests/results/TestResultPage';

export default withStaffLayout(TestResultPage, '/panel/test_result');
