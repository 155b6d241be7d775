import { withLearnerLayout } from '@/layouts/frames/learner';
import { ResumeHome } from '@/features/resume/ResumeHome';

function Resume() {
  return <ResumeHome area="learner" />;
}

export default withLearnerLayout(Resume, '/app/resume');
