import { useCallback, useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { Button, Group } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, ScreenState, SectionCard, usePageTitle } from '@/ui';
import { IconArrowLeft, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import {
  findTest, questionsOf, readCachedTests, readTestState, type SavedTestState, type TestQuestion, type TestRow,
} from '@/features/online-tests';
import { useOnlineTestUser } from '../useOnlineTestUser';
import { TestSession } from './TestSession';

type Loaded =
  | { state: 'loading' }
  | { state: 'invalid' }
  | { state: 'failed'; retrying: boolean }
  | { state: 'ready'; test: TestRow; questions: TestQuestion[]; saved: SavedTestState | null };

const invalidUrl = 'Invalid online test URL.';

/** The test, its questions and the saved state of this attempt, all from this computer. */
async function loadTest(userId: number, testId: string, attemptId: string): Promise<Loaded> {
  const list = await readCachedTests(userId);
  const test = list.state === 'ok' ? findTest(list.rows, testId) : undefined;
  const questions = test ? questionsOf(test.details) : [];
  if (!test || !questions.length) return { state: 'failed', retrying: false };
  return { state: 'ready', test, questions, saved: readTestState(test.ot_id, attemptId) };
}

export function TestPage() {
  usePageTitle('Online Test');
  const router = useRouter();
  const { showToast } = useToast();
  const { userId, roleId } = useOnlineTestUser();
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  const { id, attempt_id: attemptId } = router.query;

  const load = useCallback(
    async (retrying: boolean) => {
      if (typeof id !== 'string' || typeof attemptId !== 'string') return;
      if (retrying) setLoaded({ state: 'failed', retrying: true });
      setLoaded(await loadTest(userId, id, attemptId));
    },
    [id, attemptId, userId],
  );

  useEffect(() => {
    if (!router.isReady) return;
    if (typeof id !== 'string' || typeof attemptId !== 'string') {
      showToast('error', invalidUrl);
      setLoaded({ state: 'invalid' });
      return;
    }
    void load(false);
    // once the address is known; the toast is the frame's
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [router.isReady, load]);

  if (loaded.state === 'ready') {
    return (
      <TestSession
        key={`${loaded.test.ot_id}:${String(attemptId)}`}
        test={loaded.test}
        questions={loaded.questions}
        attemptId={String(attemptId)}
        userId={userId}
        roleId={roleId}
        saved={loaded.saved}
      />
    );
  }
  const back = (
    <Button component={Link} href="/app/online_test" variant="light" leftSection={<IconArrowLeft size={iconSize.inline} />}>
      Back to Tests
    </Button>
  );
  return (
    <ScreenState>
      {loaded.state === 'loading' ? <LoadingState /> : null}
      {loaded.state === 'invalid' ? (
        <SectionCard>
          <EmptyState title={invalidUrl} action={back} />
        </SectionCard>
      ) : null}
      {loaded.state === 'failed' ? (
        <SectionCard>
          <ErrorState
            title="Failed to Load Test"
            message="Failed to initialize online test. Please try again."
            onRetry={() => void load(true)}
            retryLabel={loaded.retrying ? 'Retrying...' : 'Retry'}
            retrying={loaded.retrying}
          />
          <Group justify="center" pb="md">
            {back}
          </Group>
        </SectionCard>
      ) : null}
    </ScreenState>
  );
}
