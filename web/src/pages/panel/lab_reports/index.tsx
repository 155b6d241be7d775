import { withStaffLayout } from '@/layouts/frames/staff';
import LabReportsPage from '@/features/staff/labReports/LabReportsPage';

export default withStaffLayout(LabReportsPage, '/panel/lab_reports');
