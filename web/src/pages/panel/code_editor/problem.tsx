import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/code_editor/problem', 'Problem');
