import { withLearnerLayout } from '@/layouts/frames/learner';
import ProfilePage from '@/features/profile/ProfilePage';

export default withLearnerLayout(ProfilePage, '/app/profile');
