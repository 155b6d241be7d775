import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/ai_interview', 'AI interview');
