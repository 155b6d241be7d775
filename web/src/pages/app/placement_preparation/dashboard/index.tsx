import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/app/placement_preparation/dashboard', 'Dashboard');
