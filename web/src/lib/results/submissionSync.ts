// Upload of online-test submissions made on this computer: one run at a time, callers of a
// running upload share its result.
import axios, { type AxiosInstance } from 'axios';
import { siteOrigin } from '@/lib/config';
import { DuzivevCache } from '@/lib/native/duzivevCache';
import { getAuthToken } from '@/lib/auth/token';
import { currentUserId } from '@/store';

export const rejectedQuietMs = 1_800_000;
export const uploadTimeoutMs = 30_000;
export const syncEveryMs = 30_000;

export interface SubmissionStatus {
  state: 'rejected' | 'retry';
  reason: string;
  attempt_id: unknown;
  at: number;
}
export type SubmissionMap = Record<string, { attempt_id?: unknown; [k: string]: unknown }>;
export type StatusMap = Record<string, SubmissionStatus>;

export interface SyncRunResult {
  status: 'success' | 'failed';
  message: string;
  data: unknown;
}

export const submissionMapKey = (userId: number | string) => `${userId}-submission-map`;
export const submissionStatusKey = (userId: number | string) => `${userId}-submission-status`;
export const attemptIdsKey = (userId: number | string) => `${userId}-test-attempt-ids`;

/** Every submission except those rejected for the same attempt less than 30 minutes ago. */
export function papersToSend(map: SubmissionMap, statuses: StatusMap, now: number): { testId: string; submission: any }[] {
  return Object.entries(map)
    .filter(([testId, s]) => {
      const st = statuses[testId];
      return !(st && st.state === 'rejected' && st.attempt_id === s?.attempt_id && now - Number(st.at) < rejectedQuietMs);
    })
    .map(([testId, submission]) => ({ testId, submission }));
}

/** The server's answer applied to the map as read again after the reply; null when it is not a sync result. */
export function applySyncResults(
  sent: { testId: string; submission: any }[],
  reply: any,
  map: SubmissionMap,
  statuses: StatusMap,
  now: number,
): { map: SubmissionMap; statuses: StatusMap; accepted: string[] } | null {
  const results = reply?.results;
  if (!Array.isArray(results) || results.length !== sent.length) return null;
  const items = Array.isArray(reply?.items) && reply.items.length === sent.length ? reply.items : null;
  const nextMap: SubmissionMap = { ...map };
  const nextStatuses: StatusMap = { ...statuses };
  const accepted: string[] = [];
  sent.forEach(({ testId, submission }, i) => {
    const current = nextMap[testId];
    if (current && current.attempt_id !== submission?.attempt_id) return;
    const r = results[i];
    if (typeof r === 'string' && r !== '' && !r.startsWith('ERROR:')) {
      delete nextMap[testId];
      delete nextStatuses[testId];
      accepted.push(testId);
      return;
    }
    nextStatuses[testId] = {
      state: items?.[i]?.status === 'rejected' ? 'rejected' : 'retry',
      reason: typeof r === 'string' ? r.replace(/^ERROR:/, '') : 'no answer for this paper',
      attempt_id: submission?.attempt_id,
      at: now,
    };
  });
  for (const id of Object.keys(nextStatuses)) if (!(id in nextMap)) delete nextStatuses[id];
  return { map: nextMap, statuses: nextStatuses, accepted };
}

export type SubmissionCache = Pick<typeof DuzivevCache, 'readData' | 'saveData'>;

/** A file of the submission records that holds something other than an object's JSON text. */
export class UnreadableRecord extends Error {
  constructor(readonly key: string) {
    super(`Could not read ${key}`);
  }
}

/**
 * The program's refusal of a present file by what it holds or is: bytes that are not text, a
 * folder or a special file in its place. Another failed read (a permission, the disk) may pass.
 */
const damagedFile = (e: unknown) =>
  /^Failed to read cache file: (stream did not contain valid UTF-8|Is a directory \(os error 21\)|Not a regular file)$/.test(
    typeof e === 'string' ? e : String((e as Error)?.message ?? ''),
  );

/**
 * The object held under `key`, empty when there is none. A damaged file (no object's JSON text,
 * a cut wrapper, bytes that are not text, a folder or a special file in its place) rejects with
 * UnreadableRecord, any other failed read with the read's error: a failed read is never taken
 * for an empty one, so nothing is written over records it could not see.
 */
export async function readRecord<T extends Record<string, any> = Record<string, any>>(cache: Pick<SubmissionCache, 'readData'>, key: string): Promise<T> {
  let v: unknown;
  try {
    v = await cache.readData(key);
  } catch (e) {
    if (e instanceof SyntaxError || damagedFile(e)) throw new UnreadableRecord(key);
    throw e;
  }
  if (v === null || v === undefined) return {} as T;
  try {
    const o = typeof v === 'string' ? JSON.parse(v) : v;
    if (o && typeof o === 'object' && !Array.isArray(o)) return o as T;
  } catch {
    // falls through
  }
  throw new UnreadableRecord(key);
}

function keptUnreadable(e: unknown): null {
  if (!(e instanceof UnreadableRecord)) throw e;
  console.warn(`[Results] ${e.message}: left as it is`);
  return null;
}

export interface SubmissionSyncDeps {
  cache?: SubmissionCache;
  client?: AxiosInstance;
  site?: string;
  userId?: () => number;
  token?: () => string | null;
  now?: () => number;
}

export class SubmissionSync {
  #running: Promise<SyncRunResult> | null = null;
  private readonly cache: SubmissionCache;
  private readonly client: AxiosInstance;
  private readonly site: string;
  private readonly userId: () => number;
  private readonly token: () => string | null;
  private readonly now: () => number;

  constructor(d: SubmissionSyncDeps = {}) {
    this.cache = d.cache ?? DuzivevCache;
    this.client = d.client ?? axios.create();
    this.site = d.site ?? siteOrigin;
    this.userId = d.userId ?? currentUserId;
    this.token = d.token ?? getAuthToken;
    this.now = d.now ?? Date.now;
  }

  trigger(): Promise<SyncRunResult> {
    if (!this.#running) this.#running = this.run().finally(() => (this.#running = null));
    return this.#running;
  }

  private async run(): Promise<SyncRunResult> {
    try {
      const userId = this.userId();
      if (!userId) return { status: 'failed', message: 'No user ID', data: null };
      const map = await readRecord<SubmissionMap>(this.cache, submissionMapKey(userId));
      if (!Object.keys(map).length) return { status: 'success', message: 'No submissions to sync', data: null };
      const statuses = await readRecord<StatusMap>(this.cache, submissionStatusKey(userId));
      const due = papersToSend(map, statuses, this.now());
      if (!due.length) return { status: 'success', message: 'No submissions due', data: null };
      const token = this.token();
      if (!token) return { status: 'failed', message: 'Not authenticated', data: null };
      let reply: any;
      try {
        const res = await this.client.post(`${this.site}/sapi/v1/sync/attempts`, due.map((d) => d.submission), {
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
          timeout: uploadTimeoutMs,
        });
        reply = res.data;
      } catch (e: any) {
        if (Array.isArray(e?.response?.data?.results)) reply = e.response.data;
        else throw e;
      }
      // read again: a test finished during the upload is in the map now. Every read comes before
      // the first write, so a failed one leaves all three files as they were.
      const again = await readRecord<SubmissionMap>(this.cache, submissionMapKey(userId));
      const applied = applySyncResults(due, reply, again, statuses, this.now());
      if (!applied) return { status: 'failed', message: 'Unexpected reply', data: null };
      // An attempt-id file that holds no object cannot lose the accepted papers' ids without losing
      // the others': it is left as it is (starting a test refuses it too), and the accepted papers
      // still leave the map, or they would go up again on every run. A read that fails ends the run.
      const ids = applied.accepted.length ? await readRecord(this.cache, attemptIdsKey(userId)).catch(keptUnreadable) : null;
      await this.cache.saveData(submissionMapKey(userId), JSON.stringify(applied.map));
      await this.cache.saveData(submissionStatusKey(userId), JSON.stringify(applied.statuses));
      if (ids) {
        for (const t of applied.accepted) delete ids[t];
        await this.cache.saveData(attemptIdsKey(userId), JSON.stringify(ids));
      }
      return { status: 'success', message: 'Synced', data: reply };
    } catch (e: any) {
      return { status: 'failed', message: String(e?.message ?? e), data: null };
    }
  }

  /** Runs on the window's "online" event, once now when online, and every 30 s while online. */
  start(): () => void {
    const online = () => typeof navigator === 'undefined' || navigator.onLine;
    const go = () => void this.trigger();
    window.addEventListener('online', go);
    if (online()) go();
    const every = setInterval(() => online() && go(), syncEveryMs);
    return () => {
      window.removeEventListener('online', go);
      clearInterval(every);
    };
  }
}

export const submissionSync = new SubmissionSync();
