import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/placement_preparation/add_ques', 'Add ques');
