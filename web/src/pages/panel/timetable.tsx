import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/timetable', 'Timetable');
