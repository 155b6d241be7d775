import { withLayout } from '@/layouts/withLayout';
import { OnlineTestsPage } from '@/features/online-tests/OnlineTestsPage';
import { ResultDialog } from '@/features/online-tests/results/ResultDialog';

function OnlineTest() {
  return <OnlineTestsPage ResultDialog={ResultDialog} />;
}

export default withLayout(OnlineTest, '/app/online_test');
