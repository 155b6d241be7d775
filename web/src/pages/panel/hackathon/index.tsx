import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/hackathon', 'Hackathon');
