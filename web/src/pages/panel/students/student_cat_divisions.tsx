import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/students/student_cat_divisions', 'Student cat divisions');
