import { withStaffLayout } from '@/layouts/frames/staff';
import ExperiencePage from '@/features/staff/placement-content/ExperiencePage';

export default withStaffLayout(ExperiencePage, '/panel/company/interview_experience');
