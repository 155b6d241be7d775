import { withLayout } from '@/layouts/withLayout';
import { ContestProblemLayout } from '@/features/contest/ContestProblemLayout';

function StaffProblemRoute() {
  return <ContestProblemLayout staff />;
}

export default withLayout(StaffProblemRoute, '/panel/code_editor/problem');
