import { withLayout } from '@/layouts/withLayout';
import { OlderEditor } from '@/features/resume/older/OlderEditor';

function ResumeEditorPage() {
  return <OlderEditor />;
}

export default withLayout(ResumeEditorPage, '/app/resume/editor');
