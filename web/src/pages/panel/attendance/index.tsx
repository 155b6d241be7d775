import { withLayout } from '@/layouts/withLayout';
import AttendanceRecordsPage from '@/features/staff/attendance/RecordsPage';

export default withLayout(AttendanceRecordsPage, '/panel/attendance');
