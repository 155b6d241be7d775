import { withPlainLayout } from '@/layouts/frames/plain';
import { OlderEditor } from '@/features/resume/older/OlderEditor';

function ResumeEditorPage() {
  return <OlderEditor />;
}

export default withPlainLayout(ResumeEditorPage, '/app/resume/editor');
