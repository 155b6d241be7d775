// Sends the writes queued while offline again, for the signed-in user only, oldest first, one
// replay at a time. Each goes through the default client, whose fixer puts the current token on.
import type { AxiosInstance, AxiosRequestConfig } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { decodeTokenPayload, storedToken, tokenExpired } from '@/lib/auth/token';
import { ownerFromClaims } from './owner';
import { cacheManager } from './cacheManager';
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

// Sending one of these twice leaves the server as sending it once.
const repeatable = new Set(['PUT', 'PATCH', 'DELETE']);
export const droppedText = 'Dropped by the user: it may have been sent before';

export interface ReplayResult {
  /** Why nothing was sent ("Sync already in progress", nobody signed in) or why the replay ended early. */
  message?: string;
  synced: number;
  failed: number;
  /** The records that reached the server (accepted or refused), in the order sent. */
  sent: QueueRecord[];
  /**
   * Writes other than PUT, PATCH and DELETE whose earlier send never reported back (the window
   * closed or reloaded meanwhile): not sent again until the user says so.
   */
  uncertain: QueueRecord[];
}

export interface RequestSyncOptions {
  queue?: RequestQueue;
  client?: AxiosInstance;
  /** The user of the current sign-in, 0 for nobody or a sign-in that ran out. */
  userId?: () => number;
  notify?: (type: NoticeType, message: string) => void;
  now?: () => number;
  /** True once the page is going away: a send failing then was cut off, not refused. */
  leaving?: () => boolean;
  /**
   * Drops the cached answers an uncertain write would have changed, before the user is asked,
   * so that the page under the question shows the server's state. No default: the app passes
   * its cache manager.
   */
  forgetTouched?: (url: string) => Promise<void>;
}

let pageLeaving = false;
if (typeof window !== 'undefined') {
  window.addEventListener('pagehide', () => (pageLeaving = true));
  // back from the page cache
  window.addEventListener('pageshow', () => (pageLeaving = false));
}

type UncertainListener = (userId: number, records: QueueRecord[]) => void;

/** A refusal the server will give again: no point in sending it twice. */
const finalRefusal = (status: number) => status >= 400 && status < 500 && status !== 401 && status !== 408 && status !== 429;

function failureOf(e: unknown): { message: string; status?: number } {
  const res = (e as { response?: { status?: number; statusText?: string } } | null)?.response;
  if (res && typeof res.status === 'number') return { message: `HTTP ${res.status}: ${res.statusText ?? ''}`, status: res.status };
  const message = e instanceof Error ? e.message : String((e as { message?: unknown } | null)?.message ?? e);
  return { message: message || 'Network Error' };
}

/** The user of the stored token while its expiry has not passed; 0 otherwise. Changes nothing stored. */
export function signedInUser(now: number = Date.now()): number {
  const token = storedToken();
  if (!token || tokenExpired(now)) return 0;
  return ownerFromClaims(decodeTokenPayload(token)).userId;
}

export class RequestSync {
  #running = false;
  readonly #queue: RequestQueue;
  readonly #client: AxiosInstance;
  readonly #userId: () => number;
  readonly #notify: (type: NoticeType, message: string) => void;
  readonly #now: () => number;
  readonly #leaving: () => boolean;
  readonly #forgetTouched: (url: string) => Promise<void>;
  /** Per user, the uncertain writes the last replay found, less those the user settled since. */
  #uncertain = new Map<number, QueueRecord[]>();
  #uncertainListeners = new Set<UncertainListener>();

  constructor(options: RequestSyncOptions = {}) {
    this.#queue = options.queue ?? defaultQueue;
    this.#client = options.client ?? httpClient;
    this.#userId = options.userId ?? (() => signedInUser());
    this.#notify = options.notify ?? cacheNotice;
    this.#now = options.now ?? Date.now;
    this.#leaving = options.leaving ?? (() => pageLeaving);
    this.#forgetTouched = options.forgetTouched ?? (async () => {});
  }

  get running(): boolean {
    return this.#running;
  }

  /**
   * Sends the signed-in user's pending records once each; a second call while one runs is
   * refused. Each is marked "sending" before it goes out; one still marked so from an earlier
   * replay is sent again only when that is harmless (PUT, PATCH, DELETE), else it waits for
   * the user's choice (`uncertain`).
   */
  async replay(): Promise<ReplayResult> {
    if (this.#running) return { message: inProgressText, synced: 0, failed: 0, sent: [], uncertain: [] };
    this.#running = true;
    const result: ReplayResult = { synced: 0, failed: 0, sent: [], uncertain: [] };
    let user = 0;
    try {
      user = this.#userId();
      if (user <= 0) return { ...result, message: 'Nobody is signed in' };
      const records = await this.#queue.pending(user, maxAttempts);
      const due: QueueRecord[] = [];
      for (const r of records) {
        if (notReplayed.some((re) => re.test(r.url.split('?')[0]))) await this.#queue.mark(r, { status: 'failed', error: notReplayedText });
        else if (r.status === 'sending' && !repeatable.has(r.method.toUpperCase())) result.uncertain.push(r);
        else due.push(r);
      }
      for (const r of result.uncertain) {
        try {
          await this.#forgetTouched(r.url);
        } catch (e) {
          console.error('[Cache] could not drop the answers of an uncertain write:', e);
        }
      }
      if (due.length) {
        this.#notify('info', `Syncing ${due.length} offline requests...`);
        await this.#send(user, due, result);
        await this.#queue.deleteSyncedBefore(user, this.#now() - keepSyncedMs);
      }
      // a replay that sent nothing claims nothing
      if (result.synced + result.failed === 0) return result;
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
      if (user > 0) this.#tellUncertain(user, result.uncertain);
    }
  }

  async #send(user: number, due: QueueRecord[], result: ReplayResult): Promise<void> {
    for (const record of due) {
      // a sign-out, another sign-in or an expiry during the replay: the rest waits for its own user
      if (this.#userId() !== user) {
        result.message = 'The signed-in user changed';
        return;
      }
      await this.#queue.markSending(record);
      try {
        await this.#client.request(this.#config(record));
        await this.#queue.mark(record, { status: 'synced' });
        result.synced += 1;
        result.sent.push(record);
      } catch (e) {
        // the window closing aborted it: it stays in flight for the next start to judge
        if (this.#leaving()) return;
        const failure = failureOf(e);
        const last = record.retry_count + 1 >= maxAttempts || (failure.status !== undefined && finalRefusal(failure.status));
        await this.#queue.mark(record, { status: last ? 'failed' : 'pending', error: failure.message });
        result.failed += 1;
        if (failure.status !== undefined) result.sent.push(record);
        // the server no longer takes this sign-in: the others wait for the next one
        if (failure.status === 401) {
          result.message = 'The sign-in was refused';
          return;
        }
      }
    }
  }

  /** The user's choice for an uncertain write: send it again, or drop it. */
  async settle(record: QueueRecord, choice: 'send' | 'drop'): Promise<void> {
    if (choice === 'send') await this.#queue.settle(record, { status: 'pending' });
    else await this.#queue.settle(record, { status: 'failed', error: droppedText });
    const user = record.user_id;
    this.#tellUncertain(user, (this.#uncertain.get(user) ?? []).filter((r) => r.id !== record.id));
  }

  /** Hears the uncertain writes of a user after each replay and each choice; returns the removal. */
  onUncertain(listener: UncertainListener): () => void {
    this.#uncertainListeners.add(listener);
    for (const [user, records] of this.#uncertain) if (records.length) listener(user, records);
    return () => this.#uncertainListeners.delete(listener);
  }

  #tellUncertain(user: number, records: QueueRecord[]) {
    this.#uncertain.set(user, records);
    for (const l of [...this.#uncertainListeners]) {
      try {
        l(user, records);
      } catch (e) {
        console.error('[Cache] uncertain write listener failed:', e);
      }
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

export const requestSync = new RequestSync({ forgetTouched: (url) => cacheManager.dropTouched(url) });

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
