import { withLayout } from '@/layouts/withLayout';
import MyLabsPage from '@/features/labs/MyLabsPage';

export default withLayout(MyLabsPage, '/app/my_labs');
