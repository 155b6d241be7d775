import { withStaffLayout } from '@/layouts/frames/staff';
import ResumeTemplatesPage from '@/features/staff/placement-content/ResumeTemplatesPage';

export default withStaffLayout(ResumeTemplatesPage, '/panel/company/resume_templates');
