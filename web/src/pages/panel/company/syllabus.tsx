import { withStaffLayout } from '@/layouts/frames/staff';
import SyllabusPage from '@/features/staff/placement-content/SyllabusPage';

export default withStaffLayout(SyllabusPage, '/panel/company/syllabus');
