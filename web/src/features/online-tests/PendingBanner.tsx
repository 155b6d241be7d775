import { useEffect, useState } from 'react';
import { Alert, Stack, Text } from '@mantine/core';
import { IconAlertTriangle, iconSize } from '@/ui/icons';
import { readPending, refusalReasonText, decodeTestText, findTest, unreadableSavedText, UnreadableRecord, type PendingState, type TestRow } from '@/features/online-tests';

export const pendingCheckMs = 5_000;

/** Submissions saved here that wait for the upload, and those the server refused; read now and every 5 s. */
export function usePendingSubmissions(userId: number): PendingState {
  const [state, setState] = useState<PendingState>({ waiting: false, refused: [] });
  useEffect(() => {
    if (!userId) return;
    let live = true;
    const read = () =>
      readPending(userId)
        .then((s) => live && setState(s))
        // a file that holds no record is said; a read that failed keeps what was last read
        .catch((e) => live && e instanceof UnreadableRecord && setState({ waiting: false, refused: [], unreadable: true }));
    void read();
    const every = setInterval(read, pendingCheckMs);
    return () => {
      live = false;
      clearInterval(every);
    };
  }, [userId]);
  return state;
}

export function PendingBanner({ state, rows }: { state: PendingState; rows: readonly TestRow[] }) {
  if (!state.waiting && !state.refused.length && !state.unreadable) return null;
  return (
    <Stack gap="sm" mb="md" className="online-tests-pending">
      {state.unreadable ? (
        <Alert color="red" variant="light" role="alert" icon={<IconAlertTriangle size={iconSize.nav} />}>
          {unreadableSavedText}
        </Alert>
      ) : null}
      {state.waiting ? (
        <Alert color="yellow" variant="light" role="status">
          ⚠️ You have test results that need to be synced. Please connect to the internet to sync your results.
        </Alert>
      ) : null}
      {state.refused.length ? (
        <Alert color="red" variant="light" role="alert" icon={<IconAlertTriangle size={iconSize.nav} />}>
          <Stack gap={4}>
            {state.refused.map((r) => {
              const title = decodeTestText(findTest(rows, r.testId)?.ot_title ?? '') || 'a test';
              return <Text key={r.testId} size="sm">{`Your answers for ${title} were not accepted: ${refusalReasonText(r.reason)}.`}</Text>;
            })}
            <Text size="sm">They are still saved on this computer. Please tell your teacher.</Text>
          </Stack>
        </Alert>
      ) : null}
    </Stack>
  );
}
