import { withLearnerLayout } from '@/layouts/frames/learner';
import MyLabsPage from '@/features/labs/MyLabsPage';

export default withLearnerLayout(MyLabsPage, '/app/my_labs');
