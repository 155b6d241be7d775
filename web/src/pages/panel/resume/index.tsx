import { withStaffLayout } from '@/layouts/frames/staff';
import { ResumeHome } from '@/features/resume/ResumeHome';

function StaffResume() {
  return <ResumeHome area="staff" />;
}

export default withStaffLayout(StaffResume, '/panel/resume');
