import { withLayout } from '@/layouts/withLayout';
import { OlderEditor } from '@/features/resume/older/OlderEditor';

function ResumeEditorPage() {
  return <OlderEditor staff />;
}

export default withLayout(ResumeEditorPage, '/panel/resume/editor');
