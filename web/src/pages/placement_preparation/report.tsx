import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/placement_preparation/report', 'Report');
