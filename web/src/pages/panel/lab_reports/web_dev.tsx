import { withBlankLayout } from '@/layouts/frames/blank';
import { staffAccess } from '@/layouts/wrappers/staffAccess';
import WebDevReportPage from '@/features/staff/labReports/WebDevReportPage';

export default withBlankLayout(WebDevReportPage, '/panel/lab_reports/web_dev', staffAccess);
