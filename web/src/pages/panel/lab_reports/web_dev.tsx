import { withLayout } from '@/layouts/withLayout';
import WebDevReportPage from '@/features/staff/labReports/WebDevReportPage';

export default withLayout(WebDevReportPage, '/panel/lab_reports/web_dev');
