import { withLearnerLayout } from '@/layouts/frames/learner';
import LeavePage from '@/features/records/LeavePage';

export default withLearnerLayout(LeavePage, '/app/timetable/leave');
