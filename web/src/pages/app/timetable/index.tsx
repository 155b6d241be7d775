import { withLearnerLayout } from '@/layouts/frames/learner';
import TimetablePage from '@/features/records/TimetablePage';

export default withLearnerLayout(TimetablePage, '/app/timetable');
