import { withLayout } from '@/layouts/withLayout';
import { ResumeHome } from '@/features/resume/ResumeHome';

function StaffResume() {
  return <ResumeHome area="staff" />;
}

export default withLayout(StaffResume, '/panel/resume');
