import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/hackathon/viewResult', 'ViewResult');
