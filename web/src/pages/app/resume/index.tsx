import { withLayout } from '@/layouts/withLayout';
import { ResumeHome } from '@/features/resume/ResumeHome';

function Resume() {
  return <ResumeHome area="learner" />;
}

export default withLayout(Resume, '/app/resume');
