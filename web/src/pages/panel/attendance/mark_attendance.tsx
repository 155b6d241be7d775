import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/attendance/mark_attendance', 'Mark attendance');
