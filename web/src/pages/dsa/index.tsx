import { withLearnerLayout } from '@/layouts/frames/learner';
import { needsInternet } from '@/layouts/wrappers/needsInternet';
import DsaOverviewPage from '@/features/practice/dsa/DsaOverviewPage';

export default withLearnerLayout(DsaOverviewPage, '/dsa', needsInternet);
