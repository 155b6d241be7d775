import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/ai_models', 'AI models');
