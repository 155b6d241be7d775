import { withLayout } from '@/layouts/withLayout';
import CheckpointPage from '@/features/practice/dsa/CheckpointPage';

export default withLayout(CheckpointPage, '/dsa/card/checkpoint');
