import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/hackathon/open_hackathon', 'Open hackathon');
