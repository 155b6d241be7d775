import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/ai_interview', 'AI interview');
