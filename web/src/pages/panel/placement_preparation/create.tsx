import { withLayout } from '@/layouts/withLayout';
import CreatePrepTestPage from '@/features/staff/placement-content/CreatePrepTestPage';

export default withLayout(CreatePrepTestPage, '/panel/placement_preparation/create');
