import { withLayout } from '@/layouts/withLayout';
import { OpenTestPage } from '@/features/placement/attempts/OpenTestPage';

export default withLayout(OpenTestPage, '/app/placement_preparation/open');
