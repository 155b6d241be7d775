import { withLearnerLayout } from '@/layouts/frames/learner';
import AttendancePage from '@/features/records/AttendancePage';

export default withLearnerLayout(AttendancePage, '/app/attendance');
