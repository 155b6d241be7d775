import { withLayout } from '@/layouts/withLayout';
import StaffTimetablePage from '@/features/staff/attendance/TimetablePage';

export default withLayout(StaffTimetablePage, '/panel/timetable');
