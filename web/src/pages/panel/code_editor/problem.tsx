import dynamic from 'next/dynamic';
import { withLayout } from '@/layouts/withLayout';
import { LoadingState } from '@/ui';
// Loaded with the route, not with the layout: it must see the move into this page to know that
// going back stays in the app.
import '@/lib/routing/inAppBack';

// The layout, with its statement, panels and editor, is fetched once the frame is up.
const ContestProblemLayout = dynamic(() => import('@/features/contest/ContestProblemLayout').then((m) => m.ContestProblemLayout), {
  ssr: false,
  loading: () => <LoadingState label="Loading the problem" />,
});

function StaffProblemRoute() {
  return <ContestProblemLayout staff />;
}

export default withLayout(StaffProblemRoute, '/panel/code_editor/problem');
