import { withLayout } from '@/layouts/withLayout';
import SyllabusPage from '@/features/staff/placement-content/SyllabusPage';

export default withLayout(SyllabusPage, '/panel/company/syllabus');
