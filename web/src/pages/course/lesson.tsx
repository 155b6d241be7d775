import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/course/lesson', 'Lesson');
