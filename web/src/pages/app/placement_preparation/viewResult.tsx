import { withLayout } from '@/layouts/withLayout';
import { AttemptsPage } from '@/features/placement/attempts/AttemptsPage';

export default withLayout(AttemptsPage, '/app/placement_preparation/viewResult');
