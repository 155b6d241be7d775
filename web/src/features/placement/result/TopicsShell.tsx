// The learner-area shell around a test result; without an attempt in the address it goes back
// to the preparation tests.
import { useEffect } from 'react';
import { useRouter } from 'next/router';
import { LoadingState } from '@/ui';
import { ResultView } from './ResultView';

export function TopicsShell() {
  const router = useRouter();
  const hasResult = Boolean(router.query.placementId && router.query.attemptId);
  useEffect(() => {
    if (router.isReady && !hasResult) void router.replace('/app/placement_preparation');
  }, [router, hasResult]);
  return hasResult ? <ResultView /> : <LoadingState label="Loading" />;
}
