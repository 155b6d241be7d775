import { withBlankLayout } from '@/layouts/frames/blank';
import { TestPage } from '@/features/online-tests/test-page/TestPage';

export default withBlankLayout(TestPage, '/test');
