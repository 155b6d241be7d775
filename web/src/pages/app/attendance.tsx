import { withLayout } from '@/layouts/withLayout';
import AttendancePage from '@/features/records/AttendancePage';

export default withLayout(AttendancePage, '/app/attendance');
