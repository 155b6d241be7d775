import { withStaffLayout } from '@/layouts/frames/staff';
import { TemplatesPage } from '@/features/staff/content/TemplatesPage';

export default withStaffLayout(TemplatesPage, '/panel/resume_templates');
