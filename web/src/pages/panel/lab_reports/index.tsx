import { withLayout } from '@/layouts/withLayout';
import LabReportsPage from '@/features/staff/labReports/LabReportsPage';

export default withLayout(LabReportsPage, '/panel/lab_reports');
