import type { ComponentType } from 'react';
import dynamic from 'next/dynamic';
import { useRouter } from 'next/router';
import { withBlankLayout } from '@/layouts/frames/blank';
import { LoadingState } from '@/ui';
// Loaded with the route, not with the layout: it must see the move into this page to know that
// going back stays in the app.
import '@/lib/routing/inAppBack';
import { isContestQuery } from '@/features/practice/record';

// Each layout, with its statement, panels and editor, is fetched once the frame is up: the route
// carries only the one it shows.
const loading = () => <LoadingState label="Loading the problem" />;
const PracticeProblemPage = dynamic(() => import('@/features/practice/PracticeProblemPage').then((m) => m.PracticeProblemPage), { ssr: false, loading });
const ContestProblemLayout = dynamic(() => import('@/features/contest/ContestProblemLayout').then((m) => m.ContestProblemLayout), { ssr: false, loading });

// The layout for a contest attempt (hackathonId or attachmentId); without one every query opens
// the practice page.
const contestLayout: ComponentType | null = ContestProblemLayout;

function ProblemRoute() {
  const { query } = useRouter();
  const Page = (isContestQuery(query) && contestLayout) || PracticeProblemPage;
  return <Page />;
}

export default withBlankLayout(ProblemRoute, '/app/code_editor/problem');
