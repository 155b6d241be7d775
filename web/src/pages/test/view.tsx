import { withBlankLayout } from '@/layouts/frames/blank';
import TestEditorPage from '@/features/staff/online-tests/editor/TestEditorPage';

export default withBlankLayout(TestEditorPage, '/test/view');
