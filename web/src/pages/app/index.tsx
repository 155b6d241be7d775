import { withLearnerLayout } from '@/layouts/frames/learner';
import DashboardPage from '@/features/courses/DashboardPage';

export default withLearnerLayout(DashboardPage, '/app');
