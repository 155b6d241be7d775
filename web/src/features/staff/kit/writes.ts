// How staff pages treat the outcome of a write: sent, queued by the cache layer while offline
// (reported as waiting, never as success), or failed (the server's message or a fixed text).
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { offlineActionText } from '@/lib/cache/cacheLayer';
import { serverMessageOr } from '@/lib/api/errorText';

export { offlineActionText };

export const rowActionFailedText = 'Some error occured. Please try again later.';
export const waitingText = 'You are offline. The change is waiting and will be sent when the connection returns.';

export type WriteOutcome<T> = { status: 'sent'; data: T } | { status: 'queued' };

export const isQueued = (e: unknown): boolean => Boolean(e && typeof e === 'object' && (e as { __QUEUED_REQUEST__?: unknown }).__QUEUED_REQUEST__);

/** Runs a write; a write the cache layer queued resolves as "queued", other failures reject. */
export async function sendWrite<T>(run: () => Promise<T>): Promise<WriteOutcome<T>> {
  try {
    return { status: 'sent', data: await run() };
  } catch (e) {
    if (isQueued(e)) return { status: 'queued' };
    throw e;
  }
}

/** The server's `message` of a failed row action, else the fixed text. */
export function rowActionError(e: unknown): string {
  return serverMessageOr(e, rowActionFailedText);
}

type Notify = (type: 'error', message: string) => void;

/**
 * Uploads, payments and bulk imports: a queued multipart body or order could not be replayed, so
 * offline they do not start. Resolves to undefined without calling `run` then.
 */
export async function onlineOnly<T>(run: () => Promise<T>, notify: Notify, monitor: Pick<ConnectivityMonitor, 'isOnline'> = connectivity): Promise<T | undefined> {
  if (!monitor.isOnline()) {
    notify('error', offlineActionText);
    return undefined;
  }
  return run();
}
