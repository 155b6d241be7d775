import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/coding_problem/add_problem', 'Add problem');
