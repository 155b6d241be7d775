import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/my_courses', 'My courses');
