// Regrading: re-checking stored answers against the current answer key, for one attempt or a
// whole test. A run goes through the server's asynchronous job and follows its status; a server
// without the job is paged through instead. No React here: the clock and the client are injected.
import { isObject, num, text } from '@/features/online-tests/testData';
import type { ServerId } from '@/features/online-tests/serverId';
import { counted } from '@/lib/counted';

export const regradeFollowMs = 3_000;
export const regradeFollowLimitMs = 15 * 60_000;
export const regradePageLimit = 500;
export const regradeMaxPages = 1_000;
export const regradePageTimeoutMs = 120_000;
const missingInARow = 5;
/** Failed status calls in a row before the dialog says it cannot reach the server. */
export const unreachableAfter = 3;

export const regradeTexts = {
  checking: 'Checking marks',
  checkingNote: 'Re-checking the stored answers against the current answer key...',
  loginExpired: 'Your login has expired, so the progress could not be followed.',
  progressGone: 'The server no longer has the progress of this run.',
  samePage: 'The server sent the same page twice, so the run was stopped.',
  pageCap: 'The server kept sending more pages, so the run was stopped after 1000 pages.',
  stillRunning: 'The regrade is taking longer than 15 minutes. It keeps going on the server; check the marks again later.',
  earlyStop: 'Papers already regraded keep their new marks; run Regrade again to finish the rest.',
  noMarkChanges: 'No marks will change; only stored answer records will be corrected.',
  nothingToRegrade: 'Nothing to regrade: every paper already matches the current answer key.',
  unreachable: 'Cannot reach the server to check the progress. Still trying...',
} as const;

export const checkedText = (a: number, b: number) => `Checked ${a} of ${b} papers...`;
export const couldNotFinishText = (message: string) => `The server could not finish this (${message}).`;

// ---- error wording

interface ErrorLike {
  code?: unknown;
  message?: unknown;
  response?: { status?: number; data?: unknown };
}

/** A reply saying the feature is switched off on the server. */
function isDisabledFeature(data: unknown): boolean {
  if (!isObject(data)) return false;
  if (data.enabled === false || data.disabled === true) return true;
  const words = `${text(data.code)} ${text(data.error)} ${text(data.message)}`;
  return /feature[_ ]disabled|not (enabled|switched on)|is disabled/i.test(words);
}

export const isTimeout = (e: unknown): boolean => {
  const code = text((e as ErrorLike | null)?.code);
  return code === 'ECONNABORTED' || code === 'ETIMEDOUT' || /timeout/i.test(text((e as ErrorLike | null)?.message));
};

/** The wording of a failed regrade, extra-attempt or declaration call. */
export function regradeErrorText(e: unknown): string {
  const err = e as ErrorLike | null;
  const response = err?.response;
  if (!response) {
    if (isTimeout(e)) return 'The server took too long to answer. Check your internet connection and try again.';
    if (err && (err.code !== undefined || err.message !== undefined)) return 'Could not reach the server. Check your internet connection and try again.';
    return 'Something went wrong. Please try again.';
  }
  const status = response.status ?? 0;
  if (isDisabledFeature(response.data)) return 'This feature is not switched on yet.';
  if (status === 401) return 'Your login has expired. Please sign in again.';
  if (status === 403) return 'You do not have permission to do this for this test.';
  if (status === 404) return 'This action is not available on the server yet.';
  if (status >= 400 && status < 500) return `The request was refused (error ${status})`;
  return 'Something went wrong. Please try again.';
}

const statusOf = (e: unknown): number | undefined => (e as ErrorLike | null)?.response?.status;
const replyMessage = (e: unknown): string => {
  const data = (e as ErrorLike | null)?.response?.data;
  return isObject(data) ? text(data.message).trim() : '';
};

// ---- summaries

export interface MarkChange {
  name: string;
  before: number;
  after: number;
}

export interface RegradeSummary {
  /** Papers whose marks change. */
  changed: number;
  /** Papers whose stored answers change but whose marks stay. */
  sameMarks: number;
  unchanged: number;
  skipped: number;
  failed: number;
  changes: MarkChange[];
}

export const emptySummary = (): RegradeSummary => ({ changed: 0, sameMarks: 0, unchanged: 0, skipped: 0, failed: 0, changes: [] });

const pick = (r: Record<string, unknown>, keys: string[]) => num(keys.map((k) => r[k]).find((v) => v !== undefined && v !== null));

/** The summary of a status result or a page: `summary` (or the reply itself) and `changes`. */
export function readSummary(raw: unknown): RegradeSummary {
  const r = isObject(raw) ? raw : {};
  const s = isObject(r.summary) ? r.summary : r;
  const changes = (Array.isArray(r.changes) ? r.changes : Array.isArray(s.changes) ? s.changes : [])
    .filter(isObject)
    .map((c) => ({
      name: text(c.name ?? c.student_name ?? c.user_name).trim() || `Student ${text(c.user_id)}`,
      before: num(c.old_marks ?? c.before),
      after: num(c.new_marks ?? c.after),
    }));
  return {
    changed: pick(s, ['changed', 'updated', 'marks_changed']),
    sameMarks: pick(s, ['same_marks', 'no_mark_change', 'corrected']),
    unchanged: pick(s, ['unchanged']),
    skipped: pick(s, ['skipped']),
    failed: pick(s, ['failed']),
    changes,
  };
}

export function addSummaries(a: RegradeSummary, b: RegradeSummary): RegradeSummary {
  return {
    changed: a.changed + b.changed,
    sameMarks: a.sameMarks + b.sameMarks,
    unchanged: a.unchanged + b.unchanged,
    skipped: a.skipped + b.skipped,
    failed: a.failed + b.failed,
    changes: [...a.changes, ...b.changes],
  };
}

export const countsLine = (s: RegradeSummary) =>
  `${counted(s.changed, 'paper', 'papers')} with new marks · ${s.sameMarks} no change in marks · ${s.unchanged} unchanged · ${s.skipped} skipped`;

/** The real run regrades the papers whose marks or stored answers change. */
export const papersToRegrade = (s: RegradeSummary) => s.changed + s.sameMarks;

export const previewNote = (s: RegradeSummary) =>
  s.changed > 0
    ? `Marks of ${counted(s.changed, 'student', 'students')} will change. Students will see new marks.`
    : papersToRegrade(s) > 0
      ? regradeTexts.noMarkChanges
      : regradeTexts.nothingToRegrade;
export const confirmLabel = (s: RegradeSummary) => `Regrade ${counted(papersToRegrade(s), 'paper', 'papers')}`;

export const endCountsLine = (s: RegradeSummary) =>
  `${s.changed + s.sameMarks} updated · ${s.unchanged} unchanged · ${s.skipped} skipped · ${s.failed} failed`;

// ---- the machine

export interface RegradeTarget {
  /** In the type the server sent it. */
  testId: ServerId;
  /** One attempt only; the whole test without it. */
  attemptId?: ServerId;
}

/** The three calls; each resolves to the reply's body or rejects like the HTTP client (`response.status`). */
export interface RegradeClient {
  start(body: Record<string, unknown>): Promise<unknown>;
  status(operationId: string): Promise<unknown>;
  page(body: Record<string, unknown>, timeoutMs: number): Promise<unknown>;
}

export interface Clock {
  now(): number;
  /** Resolves after `ms`, or at once when `signal` aborts. */
  sleep(ms: number, signal?: AbortSignal): Promise<void>;
}

export const realClock: Clock = {
  now: () => Date.now(),
  sleep: (ms, signal) =>
    new Promise<void>((resolve) => {
      if (signal?.aborted) return resolve();
      const t = setTimeout(resolve, ms);
      signal?.addEventListener('abort', () => {
        clearTimeout(t);
        resolve();
      }, { once: true });
    }),
};

export interface Progress {
  checked: number;
  total: number;
}

export type RegradeOutcome =
  | { state: 'finished'; summary: RegradeSummary }
  /** Ended before the work was done; `summary` holds what was reported so far. */
  | { state: 'stopped'; summary: RegradeSummary; reason: string }
  /** The run never started (the start call failed). */
  | { state: 'failed'; reason: string }
  | { state: 'cancelled' };

export interface RegradeRun {
  target: RegradeTarget;
  dryRun: boolean;
  client: RegradeClient;
  clock?: Clock;
  onProgress?: (p: Progress | null) => void;
  /** True after a few status calls failed in a row, false once one answers again. */
  onUnreachable?: (unreachable: boolean) => void;
  signal?: AbortSignal;
}

/** The reply's progress; null when it carries none (no progress, not a failure). */
export function readProgress(reply: unknown): Progress | null {
  const d = isObject(reply) && isObject(reply.data) ? reply.data : null;
  if (!d || d.checked === undefined || d.total === undefined) return null;
  const checked = Number(d.checked);
  const total = Number(d.total);
  return Number.isFinite(checked) && Number.isFinite(total) ? { checked, total } : null;
}

function bodyOf(target: RegradeTarget, dryRun: boolean): Record<string, unknown> {
  return { test_id: target.testId, ...(target.attemptId ? { attempt_id: target.attemptId } : {}), dry_run: dryRun };
}

async function follow(run: RegradeRun, clock: Clock, operationId: string): Promise<RegradeOutcome> {
  const started = clock.now();
  let missing = 0;
  let failed = 0;
  let last = emptySummary();
  for (;;) {
    if (clock.now() - started + regradeFollowMs > regradeFollowLimitMs) return { state: 'stopped', summary: last, reason: regradeTexts.stillRunning };
    await clock.sleep(regradeFollowMs, run.signal);
    if (run.signal?.aborted) return { state: 'cancelled' };
    let reply: unknown;
    try {
      reply = await run.client.status(operationId);
    } catch (e) {
      if (run.signal?.aborted) return { state: 'cancelled' };
      const status = statusOf(e);
      // the run goes on on the server; the user is told why the progress stands still
      if (++failed === unreachableAfter) run.onUnreachable?.(true);
      if (status === 401) return { state: 'stopped', summary: last, reason: regradeTexts.loginExpired };
      if (status === 404) {
        missing++;
        if (missing >= missingInARow) return { state: 'stopped', summary: last, reason: regradeTexts.progressGone };
      } else {
        // a passing failure: asked again at the next turn, until the time limit
        missing = 0;
      }
      continue;
    }
    if (run.signal?.aborted) return { state: 'cancelled' };
    missing = 0;
    if (failed >= unreachableAfter) run.onUnreachable?.(false);
    failed = 0;
    const r = isObject(reply) ? reply : {};
    const status = text(r.status).trim();
    const data = isObject(r.data) ? r.data : {};
    if (isObject(data.summary) || Array.isArray(data.changes)) last = readSummary(data);
    run.onProgress?.(readProgress(reply));
    if (/^processing$/i.test(status)) continue;
    if (/^success$/i.test(status)) return { state: 'finished', summary: readSummary(data) };
    return { state: 'stopped', summary: last, reason: couldNotFinishText(text(r.message).trim() || status || 'no status') };
  }
}

async function pages(run: RegradeRun, pageTimeoutMs: number): Promise<RegradeOutcome> {
  let total = emptySummary();
  const seen = new Set<string>();
  let cursor: string | null = null;
  for (let n = 0; n < regradeMaxPages; n++) {
    if (run.signal?.aborted) return { state: 'cancelled' };
    let reply: unknown;
    try {
      reply = await run.client.page({ ...bodyOf(run.target, run.dryRun), limit: regradePageLimit, ...(cursor ? { cursor } : {}) }, pageTimeoutMs);
    } catch (e) {
      if (run.signal?.aborted) return { state: 'cancelled' };
      return n === 0 ? { state: 'failed', reason: regradeErrorText(e) } : { state: 'stopped', summary: total, reason: regradeErrorText(e) };
    }
    const r = isObject(reply) ? (isObject(reply.data) ? reply.data : reply) : {};
    total = addSummaries(total, readSummary(r));
    const checked = total.changed + total.sameMarks + total.unchanged + total.skipped + total.failed;
    run.onProgress?.(r.total !== undefined ? { checked, total: num(r.total) } : null);
    const next = text(r.next_cursor ?? r.cursor).trim();
    if (!next) return { state: 'finished', summary: total };
    if (seen.has(next)) return { state: 'stopped', summary: total, reason: regradeTexts.samePage };
    seen.add(next);
    cursor = next;
  }
  return { state: 'stopped', summary: total, reason: regradeTexts.pageCap };
}

/** One run, dry or real, to its end: every path ends (status, 401, missing progress, time, pages). */
export async function runRegrade(run: RegradeRun): Promise<RegradeOutcome> {
  const clock = run.clock ?? realClock;
  let started: unknown;
  try {
    started = await run.client.start(bodyOf(run.target, run.dryRun));
  } catch (e) {
    if (run.signal?.aborted) return { state: 'cancelled' };
    // a 404 without a message: this server has no job, so the run is paged through instead
    if (statusOf(e) === 404 && !replyMessage(e)) return pages(run, regradePageTimeoutMs);
    return { state: 'failed', reason: regradeErrorText(e) };
  }
  const r = isObject(started) ? (isObject(started.data) && !('operation_id' in started) ? started.data : started) : {};
  const operationId = text(r.operation_id).trim();
  if (!operationId) return { state: 'failed', reason: regradeErrorText(null) };
  run.onProgress?.(r.total !== undefined ? { checked: 0, total: num(r.total) } : null);
  return follow(run, clock, operationId);
}
