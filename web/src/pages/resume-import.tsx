import { withLayout } from '@/layouts/withLayout';
import { ResumeHome } from '@/features/resume/ResumeHome';

function ResumeImport() {
  return <ResumeHome area="import" />;
}

export default withLayout(ResumeImport, '/resume-import');
