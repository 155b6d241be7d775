import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/code_editor/problem', 'Problem');
