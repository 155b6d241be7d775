import { withDefaultLayout } from '@/layouts/frames/default';
import { ResumeHome } from '@/features/resume/ResumeHome';

function ResumeImport() {
  return <ResumeHome area="import" />;
}

export default withDefaultLayout(ResumeImport, '/resume-import');
