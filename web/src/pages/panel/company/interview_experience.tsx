import { withLayout } from '@/layouts/withLayout';
import ExperiencePage from '@/features/staff/placement-content/ExperiencePage';

export default withLayout(ExperiencePage, '/panel/company/interview_experience');
