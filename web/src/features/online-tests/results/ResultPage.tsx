import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { Button, Text } from '@mantine/core';
import { Dialog, LoadingState, PageHeader, usePageTitle } from '@/ui';
import { useMounted } from '@/layouts/frame';
import { useOnline } from '@/lib/cache/useOnline';
import { attemptNumber, readCachedTests, type TestRow } from '@/features/online-tests';
import { useOnlineTestUser } from '../useOnlineTestUser';
import { ResultView } from './ResultView';

const queryText = (v: unknown) => (typeof v === 'string' ? v : '');

/** The cached test that holds this attempt, to number it; undefined while it is looked up. */
function useTestOfAttempt(userId: number, attemptId: string): TestRow | null | undefined {
  const [row, setRow] = useState<TestRow | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    setRow(undefined);
    readCachedTests(userId).then(
      (c) => live && setRow(c.state === 'ok' ? c.rows.find((r) => r.attempt_ids.includes(attemptId) || r.attempts.some((a) => a.ta_id === attemptId)) ?? null : null),
      () => live && setRow(null),
    );
    return () => {
      live = false;
    };
  }, [userId, attemptId]);
  return row;
}

export function ResultPage() {
  usePageTitle('Test Result');
  const mounted = useMounted();
  const router = useRouter();
  const { userId } = useOnlineTestUser();
  const online = useOnline();
  const attemptId = queryText(router.query.id);
  const autoSubmitted = queryText(router.query.isAutoSubmitted) === 'true';
  const [noticeSeen, setNoticeSeen] = useState(false);
  const row = useTestOfAttempt(userId, attemptId);

  const ready = mounted && router.isReady && row !== undefined;
  return (
    <section className="test-result-page">
      <PageHeader title="Test Result" />
      {ready ? (
        <ResultView
          attemptId={attemptId || null}
          attemptNumber={attemptNumber(row, attemptId)}
          judge="server"
          userId={userId}
          declared={row?.ot_result_declared ?? true}
          online={online}
          downloadTexts={{ done: 'Result downloaded successfully', failed: 'Error downloading test result' }}
        />
      ) : (
        <LoadingState label="Loading result" />
      )}
      <Dialog
        opened={mounted && router.isReady && autoSubmitted && !noticeSeen}
        onClose={() => setNoticeSeen(true)}
        title="⚠️ Test Integrity Violation!"
        centered
        actions={
          <Button color="red" onClick={() => setNoticeSeen(true)} data-autofocus>
            Yes, I Understood
          </Button>
        }
      >
        <Text size="sm">
          Your test was submitted automatically because you left the test page while it was running.
        </Text>
      </Dialog>
    </section>
  );
}
