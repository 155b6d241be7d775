import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/lab_reports', 'Lab reports');
