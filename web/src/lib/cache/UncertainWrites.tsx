// Asks about a queued write whose send was cut off (the window closed or reloaded before the
// answer came): sending it again could make a second record on the server, dropping it could
// lose it, and only the user can tell which.
import { lazy, Suspense, useEffect, useState } from 'react';
import { connectivity } from './connectivity';
import type { QueueRecord } from './requestQueue';
import { requestSync as defaultSync, signedInUser, type RequestSync } from './requestSync';

export const uncertainTitle = 'A change may have been sent';

// The question's window loads when there is something to ask.
const UncertainDialog = lazy(() => import('./UncertainDialog'));

function describe(record: QueueRecord): string {
  let path = record.url;
  try {
    path = new URL(record.url).pathname;
  } catch {
    // shown as stored
  }
  const when = new Date(record.timestamp).toLocaleString('en-US', { month: 'long', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
  return `Your offline change of ${when} (${record.method} ${path}) may have been sent before the window was closed or reloaded.`;
}

export default function UncertainWrites({ sync = defaultSync, replay = () => connectivity.triggerRequestSync() }: { sync?: RequestSync; replay?: () => Promise<unknown> }) {
  const [told, setTold] = useState<{ user: number; records: QueueRecord[] }>({ user: 0, records: [] });
  const [closed, setClosed] = useState<Set<number | undefined>>(new Set());
  const [busy, setBusy] = useState(false);

  useEffect(
    () =>
      sync.onUncertain((user, records) => {
        setTold({ user, records });
        // asked again after each replay that still finds it
        setClosed(new Set());
      }),
    [sync],
  );

  const record = told.user > 0 && told.user === signedInUser() ? told.records.find((r) => !closed.has(r.id)) : undefined;
  if (!record) return null;

  const choose = async (choice: 'send' | 'drop') => {
    setBusy(true);
    try {
      await sync.settle(record, choice);
      if (choice === 'send') await replay();
    } catch (e) {
      console.error('[Cache] could not settle the queued write:', e);
      setClosed((c) => new Set(c).add(record.id));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Suspense fallback={null}>
      <UncertainDialog title={uncertainTitle} text={describe(record)} busy={busy} onClose={() => setClosed((c) => new Set(c).add(record.id))} choose={(choice) => void choose(choice)} />
    </Suspense>
  );
}
