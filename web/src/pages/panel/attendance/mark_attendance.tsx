import { withLayout } from '@/layouts/withLayout';
import MarkAttendancePage from '@/features/staff/attendance/MarkAttendancePage';

export default withLayout(MarkAttendancePage, '/panel/attendance/mark_attendance');
