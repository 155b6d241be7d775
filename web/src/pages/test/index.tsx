import { withLayout } from '@/layouts/withLayout';
import { TestPage } from '@/features/online-tests/test-page/TestPage';

export default withLayout(TestPage, '/test');
