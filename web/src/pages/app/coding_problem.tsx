import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/coding_problem', 'Coding problem');
