import { withLayout } from '@/layouts/withLayout';
import { spaced } from '@/features/placement/PlacementPage';
import { TopicsShell } from '@/features/placement/result/TopicsShell';

export default withLayout(spaced(TopicsShell), '/app/placement_preparation/topics');
