import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/edit-instructor', 'Edit instructor');
