import { withBlankLayout } from '@/layouts/frames/blank';
import { staffAccess } from '@/layouts/wrappers/staffAccess';
import { ContestProblemLayout } from '@/features/contest/ContestProblemLayout';

function StaffProblemRoute() {
  return <ContestProblemLayout staff />;
}

export default withBlankLayout(StaffProblemRoute, '/panel/code_editor/problem', staffAccess);
