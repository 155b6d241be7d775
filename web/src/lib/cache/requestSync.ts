// Sends the writes queued while offline again, for the signed-in user only, oldest first, one
// replay at a time. Each goes through the default client, whose fixer puts the current token on.
import type { AxiosInstance, AxiosRequestConfig } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { currentOwner } from './owner';
import { queueHeaders, requestQueue as defaultQueue, type QueueRecord, type RequestQueue } from './requestQueue';
import { notify as cacheNotice, type NoticeType } from './notices';

export const maxAttempts = 3;
export const replayTimeoutMs = 30_000;
/** Synced records are kept this long after they were queued. */
export const keepSyncedMs = 604_800_000;
export const inProgressText = 'Sync already in progress';

// Writes whose page told the user the queued attempt was lost (the course quiz asks for a retake):
// sending them later would grade an attempt the learner was told does not count.
const notReplayed = [/\/student\/coursesv2\/quiz\/?$/];
export const notReplayedText = 'Not sent again: the page asked the user to retry instead';

export interface ReplayResult {
  /** Set when nothing was sent: "Sync already in progress", or why the replay ended early. */
  message?: string;
  synced: number;
  failed: number;
  /** The records that reached the server (accepted or refused), in the order sent. */
  sent: QueueRecord[];
}

export interface RequestSyncOptions {
  queue?: RequestQueue;
  client?: AxiosInstance;
  /** The user of the current sign-in token; 0 for nobody. */
  userId?: () => number;
  notify?: (type: NoticeType, message: string) => void;
  now?: () => number;
}

/** A refusal the server will give again: no point in sending it twice. */
const finalRefusal = (status: number) => status >= 400 && status < 500 && status !== 401 && status !== 408 && status !== 429;

function failureOf(e: unknown): { message: string; status?: number } {
  const res = (e as { response?: { status?: number; statusText?: string } } | null)?.response;
  if (res && typeof res.status === 'number') return { message: `HTTP ${res.status}: ${res.statusText ?? ''}`, status: res.status };
  const message = e instanceof Error ? e.message : String((e as { message?: unknown } | null)?.message ?? e);
  return { message: message || 'Network Error' };
}

export class RequestSync {
  #running = false;
  readonly #queue: RequestQueue;
  readonly #client: AxiosInstance;
  readonly #userId: () => number;
  readonly #notify: (type: NoticeType, message: string) => void;
  readonly #now: () => number;

  constructor(options: RequestSyncOptions = {}) {
    this.#queue = options.queue ?? defaultQueue;
    this.#client = options.client ?? httpClient;
    this.#userId = options.userId ?? (() => currentOwner().userId);
    this.#notify = options.notify ?? cacheNotice;
    this.#now = options.now ?? Date.now;
  }

  get running(): boolean {
    return this.#running;
  }

  /** Sends the signed-in user's pending records once each; a second call while one runs is refused. */
  async replay(): Promise<ReplayResult> {
    if (this.#running) return { message: inProgressText, synced: 0, failed: 0, sent: [] };
    this.#running = true;
    const result: ReplayResult = { synced: 0, failed: 0, sent: [] };
    try {
      const user = this.#userId();
      if (user <= 0) return { ...result, message: 'Nobody is signed in' };
      const records = await this.#queue.pending(user, maxAttempts);
      const due: QueueRecord[] = [];
      for (const r of records) {
        if (notReplayed.some((re) => re.test(r.url.split('?')[0]))) await this.#queue.mark(r, { status: 'failed', error: notReplayedText });
        else due.push(r);
      }
      if (!due.length) return result;
      this.#notify('info', `Syncing ${due.length} offline requests...`);
      for (const record of due) {
        // a sign-out or another sign-in during the replay: the rest waits for its own user
        if (this.#userId() !== user) {
          result.message = 'The signed-in user changed';
          break;
        }
        try {
          await this.#client.request(this.#config(record));
          await this.#queue.mark(record, { status: 'synced' });
          result.synced += 1;
          result.sent.push(record);
        } catch (e) {
          const failure = failureOf(e);
          const last = record.retry_count + 1 >= maxAttempts || (failure.status !== undefined && finalRefusal(failure.status));
          await this.#queue.mark(record, { status: last ? 'failed' : 'pending', error: failure.message });
          result.failed += 1;
          if (failure.status !== undefined) result.sent.push(record);
        }
      }
      await this.#queue.deleteSyncedBefore(user, this.#now() - keepSyncedMs);
      if (result.failed === 0) this.#notify('success', `Successfully synced ${result.synced} requests`);
      else if (result.synced > 0) this.#notify('warning', `Synced ${result.synced} requests, ${result.failed} failed`);
      else this.#notify('error', 'Failed to sync requests');
      return result;
    } catch (e) {
      console.error('[Cache] offline request sync failed:', e);
      this.#notify('error', 'Failed to sync offline requests');
      return { ...result, message: 'Failed to sync offline requests' };
    } finally {
      this.#running = false;
    }
  }

  #config(record: QueueRecord): AxiosRequestConfig {
    return {
      method: record.method,
      url: record.url,
      headers: queueHeaders(record.headers),
      data: record.body,
      timeout: replayTimeoutMs,
      __duzivevSync__: true,
      __originalTimestamp__: record.timestamp,
    } as AxiosRequestConfig;
  }
}

/**
 * The address whose cached answers a replayed write makes stale: the write's first path name
 * under the API base, e.g. ".../api/v1/school" for ".../api/v1/school/status/21", so the
 * lists it changed are read from the server again.
 */
export function staleAfterReplay(url: string, bases: string[]): string | null {
  const path = url.split('?')[0];
  for (const base of bases) {
    if (!path.startsWith(`${base}/`)) continue;
    const first = path.slice(base.length + 1).split('/')[0];
    return first ? `${base}/${first}` : null;
  }
  return null;
}

export const requestSync = new RequestSync();

type ReplayListener = (result: ReplayResult) => void;
const replayListeners = new Set<ReplayListener>();

/** Called after a replay that reached the server, once the pages' data was read again. */
export function onReplayed(listener: ReplayListener): () => void {
  replayListeners.add(listener);
  return () => replayListeners.delete(listener);
}

/**
 * One replay, then the server's state for what it changed: `refresh` gets the addresses whose
 * cached answers are stale and reads the pages' data again; then the listeners hear of it.
 */
export async function replayQueuedWrites(refresh: (stale: string[]) => Promise<void>, bases: string[], sync: RequestSync = requestSync): Promise<ReplayResult> {
  const result = await sync.replay();
  if (!result.sent.length) return result;
  const stale = [...new Set(result.sent.map((r) => staleAfterReplay(r.url, bases)).filter((p): p is string => p !== null))];
  try {
    await refresh(stale);
  } catch (e) {
    console.error('[Cache] refresh after the offline request sync failed:', e);
  }
  for (const l of [...replayListeners]) {
    try {
      l(result);
    } catch (e) {
      console.error('[Cache] replay listener failed:', e);
    }
  }
  return result;
}
