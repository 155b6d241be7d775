import { withLayout } from '@/layouts/withLayout';
import ResumeTemplatesPage from '@/features/staff/placement-content/ResumeTemplatesPage';

export default withLayout(ResumeTemplatesPage, '/panel/company/resume_templates');
