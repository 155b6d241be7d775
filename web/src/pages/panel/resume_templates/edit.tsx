import { withLayout } from '@/layouts/withLayout';
import { TemplateDesignerPage } from '@/features/staff/content/TemplateDesigner';

export default withLayout(TemplateDesignerPage, '/panel/resume_templates/edit');
