import { withLayout } from '@/layouts/withLayout';
import { TemplatesPage } from '@/features/staff/content/TemplatesPage';

export default withLayout(TemplatesPage, '/panel/resume_templates');
