import { withPlainLayout } from '@/layouts/frames/plain';
import { staffAccess } from '@/layouts/wrappers/staffAccess';
import { OlderEditor } from '@/features/resume/older/OlderEditor';

function ResumeEditorPage() {
  return <OlderEditor staff />;
}

export default withPlainLayout(ResumeEditorPage, '/panel/resume/editor', staffAccess);
