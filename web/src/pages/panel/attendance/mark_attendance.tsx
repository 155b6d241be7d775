import { withStaffLayout } from '@/layouts/frames/staff';
import MarkAttendancePage from '@/features/staff/attendance/MarkAttendancePage';

export default withStaffLayout(MarkAttendancePage, '/panel/attendance/mark_attendance');
