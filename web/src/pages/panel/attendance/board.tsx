import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/attendance/board', 'Board');
