import { withLayout } from '@/layouts/withLayout';
import { EntryReportPage } from '@/features/placement/report/entry/EntryReportPage';

export default withLayout(EntryReportPage, '/placement_preparation/report');
