import { withStaffLayout } from '@/layouts/frames/staff';
import CreatePrepTestPage from '@/features/staff/placement-content/CreatePrepTestPage';

export default withStaffLayout(CreatePrepTestPage, '/panel/placement_preparation/create');
