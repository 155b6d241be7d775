import { withLayout } from '@/layouts/withLayout';
import TimetablePage from '@/features/records/TimetablePage';

export default withLayout(TimetablePage, '/app/timetable');
