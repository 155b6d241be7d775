import { withLayout } from '@/layouts/withLayout';
import { OnlineTestsPage } from '@/features/online-tests/OnlineTestsPage';

function OnlineTest() {
  return <OnlineTestsPage />;
}

export default withLayout(OnlineTest, '/app/online_test');
