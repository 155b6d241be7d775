import { withLayout } from '@/layouts/withLayout';
import LeavePage from '@/features/records/LeavePage';

export default withLayout(LeavePage, '/app/timetable/leave');
