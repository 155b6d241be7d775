import { withLayout } from '@/layouts/withLayout';
import LabReportViewPage from '@/features/staff/labReports/LabReportViewPage';

export default withLayout(LabReportViewPage, '/panel/lab_reports/view');
