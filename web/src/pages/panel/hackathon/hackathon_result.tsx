import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/hackathon/hackathon_result', 'Hackathon result');
