import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/hackathon/open_hackathon', 'Open hackathon');
