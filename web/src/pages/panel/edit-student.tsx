import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/edit-student', 'Edit student');
