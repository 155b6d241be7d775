import { withStaffLayout } from '@/layouts/frames/staff';
import AttendanceRecordsPage from '@/features/staff/attendance/RecordsPage';

export default withStaffLayout(AttendanceRecordsPage, '/panel/attendance');
