import { withLayout } from '@/layouts/withLayout';
import LearnPage from '@/features/practice/dsa/LearnPage';

export default withLayout(LearnPage, '/dsa/card/learn');
