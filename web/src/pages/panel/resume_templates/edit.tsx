import { withStaffLayout } from '@/layouts/frames/staff';
import { TemplateDesignerPage } from '@/features/staff/content/TemplateDesigner';

export default withStaffLayout(TemplateDesignerPage, '/panel/resume_templates/edit');
