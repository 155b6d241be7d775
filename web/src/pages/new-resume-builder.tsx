import { withPlainLayout } from '@/layouts/frames/plain';
import { ResumeBuilder } from '@/features/resume/builder/ResumeBuilder';

function NewResumeBuilder() {
  return <ResumeBuilder />;
}

export default withPlainLayout(NewResumeBuilder, '/new-resume-builder');
