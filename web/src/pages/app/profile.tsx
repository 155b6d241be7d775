import { withLayout } from '@/layouts/withLayout';
import ProfilePage from '@/features/profile/ProfilePage';

export default withLayout(ProfilePage, '/app/profile');
