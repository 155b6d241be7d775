import { placeholderPage } from '@/components/PlaceholderPage';

export default placeholderPage('/panel/lab_reports/web_dev', 'Web dev');
