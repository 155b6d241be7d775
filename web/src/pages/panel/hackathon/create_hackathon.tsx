import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/hackathon/create_hackathon', 'Create hackathon');
