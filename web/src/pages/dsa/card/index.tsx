import { withLayout } from '@/layouts/withLayout';
import TopicCardPage from '@/features/practice/dsa/TopicCardPage';

export default withLayout(TopicCardPage, '/dsa/card');
