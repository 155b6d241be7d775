import { withStaffLayout } from '@/layouts/frames/staff';
import StaffTimetablePage from '@/features/staff/attendance/TimetablePage';

export default withStaffLayout(StaffTimetablePage, '/panel/timetable');
