import dynamic from 'next/dynamic';
import { withBlankLayout } from '@/layouts/frames/blank';
import { staffAccess } from '@/layouts/wrappers/staffAccess';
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

export default withBlankLayout(StaffProblemRoute, '/panel/code_editor/problem', staffAccess);
