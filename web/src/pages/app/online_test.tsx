import { withLearnerLayout } from '@/layouts/frames/learner';
import { OnlineTestsPage } from '@/features/online-tests/OnlineTestsPage';
import { ResultDialog } from '@/features/online-tests/results/ResultDialog';

function OnlineTest() {
  return <OnlineTestsPage ResultDialog={ResultDialog} />;
}

export default withLearnerLayout(OnlineTest, '/app/online_test');
