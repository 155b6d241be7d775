import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/lab_reports/view', 'View');
