import { withBlankLayout } from '@/layouts/frames/blank';
import { EntryReportPage } from '@/features/placement/report/entry/EntryReportPage';

export default withBlankLayout(EntryReportPage, '/placement_preparation/report');
