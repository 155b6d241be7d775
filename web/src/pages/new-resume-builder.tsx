import { withLayout } from '@/layouts/withLayout';
import { ResumeBuilder } from '@/features/resume/builder/ResumeBuilder';

function NewResumeBuilder() {
  return <ResumeBuilder />;
}

export default withLayout(NewResumeBuilder, '/new-resume-builder');
