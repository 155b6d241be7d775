import { withLayout } from '@/layouts/withLayout';
import { TopicsShell } from '@/features/placement/result/TopicsShell';

export default withLayout(TopicsShell, '/app/placement_preparation/topics');
