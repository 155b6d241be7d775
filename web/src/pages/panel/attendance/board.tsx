import { withStaffLayout } from '@/layouts/frames/staff';
import AttendanceBoardPage from '@/features/staff/attendance/BoardPage';

export default withStaffLayout(AttendanceBoardPage, '/panel/attendance/board');
