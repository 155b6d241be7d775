import { withLayout } from '@/layouts/withLayout';
import TestEditorPage from '@/features/staff/online-tests/editor/TestEditorPage';

export default withLayout(TestEditorPage, '/test/view');
