import type { ComponentType } from 'react';
import { useRouter } from 'next/router';
import { withBlankLayout } from '@/layouts/frames/blank';
import { PracticeProblemPage } from '@/features/practice/PracticeProblemPage';
import { isContestQuery } from '@/features/practice';
import { ContestProblemLayout } from '@/features/contest/ContestProblemLayout';

// The layout for a contest attempt (hackathonId or attachmentId); without one every query opens
// the practice page.
const contestLayout: ComponentType | null = ContestProblemLayout;

function ProblemRoute() {
  const { query } = useRouter();
  const Page = (isContestQuery(query) && contestLayout) || PracticeProblemPage;
  return <Page />;
}

export default withBlankLayout(ProblemRoute, '/app/code_editor/problem');
