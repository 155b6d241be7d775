import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/students/student_divisions', 'Student divisions');
