import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/placement_preparation/result', 'Result');
