import { withLayout } from '@/layouts/withLayout';
import AttendanceBoardPage from '@/features/staff/attendance/BoardPage';

export default withLayout(AttendanceBoardPage, '/panel/attendance/board');
