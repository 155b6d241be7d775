import { withStaffLayout } from '@/layouts/frames/staff';
import LabReportViewPage from '@/features/staff/labReports/LabReportViewPage';

export default withStaffLayout(LabReportViewPage, '/panel/lab_reports/view');
