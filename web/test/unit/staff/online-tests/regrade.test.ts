// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  confirmLabel, countsLine, papersToRegrade, previewNote, regradeErrorText, regradeMaxPages, regradeTexts, runRegrade,
  type Clock, type Progress, type RegradeClient, type RegradeOutcome,
} from '@/features/staff/online-tests/regrade';

/** A clock that moves only when the machine sleeps. */
function fakeClock(): Clock & { slept: number[] } {
  let t = 0;
  const slept: number[] = [];
  return { slept, now: () => t, sleep: async (ms) => { slept.push(ms); t += ms; } };
}

const httpError = (status: number, data: unknown = {}) => Object.assign(new Error(`status ${status}`), { response: { status, data } });

type Reply = unknown | Error;
const play = (replies: Reply[], fallback?: Reply) => {
  let i = 0;
  return () => {
    const r = i < replies.length ? replies[i++] : fallback;
    return r instanceof Error ? Promise.reject(r) : Promise.resolve(r);
  };
};

interface Script {
  start: Reply;
  status?: Reply[];
  statusAfter?: Reply;
  pages?: Reply[] | ((n: number) => Reply);
}

async function run(s: Script, dryRun = true) {
  const clock = fakeClock();
  const started: unknown[] = [];
  const paged: Record<string, unknown>[] = [];
  const progress: (Progress | null)[] = [];
  const unreachable: boolean[] = [];
  const status = play(s.status ?? [], s.statusAfter);
  const client: RegradeClient = {
    start: (body) => (started.push(body), s.start instanceof Error ? Promise.reject(s.start) : Promise.resolve(s.start)),
    status: () => status(),
    page: (body) => {
      paged.push(body);
      const pages = s.pages ?? [];
      const r = typeof pages === 'function' ? pages(paged.length) : pages[paged.length - 1];
      return r instanceof Error ? Promise.reject(r) : Promise.resolve(r);
    },
  };
  const outcome = await runRegrade({ target: { testId: '71' }, dryRun, client, clock, onProgress: (p) => progress.push(p), onUnreachable: (u) => unreachable.push(u) });
  return { outcome, clock, started, paged, progress, unreachable };
}

const summary = (changed: number, same = 0, unchanged = 0, skipped = 0, failed = 0) => ({ summary: { changed, same_marks: same, unchanged, skipped, failed } });
const processing = (checked: number, total: number) => ({ status: 'Processing', data: { checked, total } });
const reasonOf = (o: RegradeOutcome) => (o.state === 'stopped' || o.state === 'failed' ? o.reason : null);

describe('the regrade machine', () => {
  const cases: { name: string; script: Script; state: RegradeOutcome['state']; reason?: string | null; check?: (r: Awaited<ReturnType<typeof run>>) => void }[] = [
    {
      name: 'the asynchronous job to success, with its progress',
      script: {
        start: { operation_id: 'op1', total: 4 },
        status: [processing(1, 4), { status: 'Processing' }, processing(3, 4), { status: 'Success', data: { checked: 4, total: 4, ...summary(2, 1, 1), changes: [{ name: 'Asha', old_marks: 4, new_marks: 6 }] } }],
      },
      state: 'finished',
      check: (r) => {
        expect(r.started).toEqual([{ test_id: '71', dry_run: true }]);
        expect(r.progress).toEqual([{ checked: 0, total: 4 }, { checked: 1, total: 4 }, null, { checked: 3, total: 4 }, { checked: 4, total: 4 }]);
        expect(r.clock.slept).toEqual([3000, 3000, 3000, 3000]);
        expect(r.outcome.state === 'finished' && r.outcome.summary).toMatchObject({ changed: 2, sameMarks: 1, unchanged: 1, changes: [{ name: 'Asha', before: 4, after: 6 }] });
        expect(r.paged).toEqual([]);
      },
    },
    {
      name: 'a "Failed" status with its message',
      script: { start: { operation_id: 'op1' }, status: [processing(1, 4), { status: 'Failed', message: 'answer key missing' }] },
      state: 'stopped',
      reason: 'The server could not finish this (answer key missing).',
    },
    {
      name: '401 while following',
      script: { start: { operation_id: 'op1' }, status: [processing(1, 4), httpError(401)] },
      state: 'stopped',
      reason: regradeTexts.loginExpired,
    },
    {
      name: 'four 404s, then progress: it keeps going',
      script: { start: { operation_id: 'op1' }, status: [httpError(404), httpError(404), httpError(404), httpError(404), processing(2, 4), { status: 'Success', data: summary(1) }] },
      state: 'finished',
    },
    {
      name: 'five 404s in a row stop it',
      script: { start: { operation_id: 'op1' }, status: [httpError(404), httpError(404), processing(1, 4), httpError(404), httpError(404), httpError(404), httpError(404), httpError(404)] },
      state: 'stopped',
      reason: regradeTexts.progressGone,
      check: (r) => expect(r.clock.slept.length).toBe(8),
    },
    {
      name: 'status calls failing with 500: the notice after the third, gone once one answers',
      script: { start: { operation_id: 'op1', total: 4 }, status: [processing(1, 4), httpError(500), httpError(500), httpError(500), httpError(500), processing(2, 4), httpError(500), { status: 'Success', data: summary(1) }] },
      state: 'finished',
      check: (r) => {
        expect(r.unreachable).toEqual([true, false]);
        expect(r.progress).toEqual([{ checked: 0, total: 4 }, { checked: 1, total: 4 }, { checked: 2, total: 4 }, null]);
      },
    },
    {
      name: 'two failed calls pass without a notice',
      script: { start: { operation_id: 'op1' }, status: [httpError(500), Object.assign(new Error('Network Error'), { code: 'ERR_NETWORK' }), { status: 'Success', data: summary(1) }] },
      state: 'finished',
      check: (r) => expect(r.unreachable).toEqual([]),
    },
    {
      name: 'the 15-minute cap',
      script: { start: { operation_id: 'op1' }, status: [], statusAfter: processing(1, 4) },
      state: 'stopped',
      reason: regradeTexts.stillRunning,
      check: (r) => {
        const waited = r.clock.slept.reduce((a, b) => a + b, 0);
        expect(waited).toBeLessThanOrEqual(15 * 60_000);
        expect(waited).toBeGreaterThan(15 * 60_000 - 3000 * 2);
      },
    },
    {
      name: 'no job on the server: summaries added over 3 pages',
      script: { start: httpError(404), pages: [{ ...summary(1, 0, 2), next_cursor: 'a' }, { ...summary(0, 1, 3), next_cursor: 'b' }, { ...summary(2, 0, 0, 1), next_cursor: null }] },
      state: 'finished',
      check: (r) => {
        expect(r.paged).toEqual([
          { test_id: '71', dry_run: true, limit: 500 },
          { test_id: '71', dry_run: true, limit: 500, cursor: 'a' },
          { test_id: '71', dry_run: true, limit: 500, cursor: 'b' },
        ]);
        expect(r.outcome.state === 'finished' && r.outcome.summary).toMatchObject({ changed: 3, sameMarks: 1, unchanged: 5, skipped: 1 });
      },
    },
    {
      name: 'a cursor sent before stops the paging',
      script: { start: httpError(404, {}), pages: [{ ...summary(1), next_cursor: 'a' }, { ...summary(1), next_cursor: 'b' }, { ...summary(1), next_cursor: 'a' }] },
      state: 'stopped',
      reason: regradeTexts.samePage,
      check: (r) => {
        expect(r.paged.length).toBe(3);
        expect(r.outcome.state === 'stopped' && r.outcome.summary.changed).toBe(3);
      },
    },
    {
      name: 'the 1,000-page cap',
      script: { start: httpError(404), pages: (n) => ({ ...summary(0, 0, 1), next_cursor: `c${n}` }) },
      state: 'stopped',
      reason: regradeTexts.pageCap,
      check: (r) => expect(r.paged.length).toBe(regradeMaxPages),
    },
    {
      name: 'a 404 with a message is a refusal, not a missing job',
      script: { start: httpError(404, { message: 'Test not found' }) },
      state: 'failed',
      reason: 'This action is not available on the server yet.',
      check: (r) => expect(r.paged).toEqual([]),
    },
    {
      name: 'a failed later page keeps what was done',
      script: { start: httpError(404), pages: [{ ...summary(2), next_cursor: 'a' }, httpError(500)] },
      state: 'stopped',
      reason: 'Something went wrong. Please try again.',
    },
  ];

  for (const c of cases) {
    it(c.name, async () => {
      const r = await run(c.script);
      expect(r.outcome.state).toBe(c.state);
      if (c.reason !== undefined) expect(reasonOf(r.outcome)).toBe(c.reason);
      c.check?.(r);
    });
  }

  it('stops following at once when the page is left', async () => {
    const controller = new AbortController();
    const client: RegradeClient = {
      start: async () => ({ operation_id: 'op1' }),
      status: async () => (controller.abort(), processing(1, 4)),
      page: async () => ({}),
    };
    const clock = fakeClock();
    const outcome = await runRegrade({ target: { testId: '71' }, dryRun: false, client, clock, signal: controller.signal });
    expect(outcome.state).toBe('cancelled');
    expect(clock.slept.length).toBe(1);
  });
});

describe('the preview', () => {
  it('a dry run with no mark changes still offers the run that corrects the answer records', async () => {
    const r = await run({ start: { operation_id: 'op1' }, status: [{ status: 'Success', data: summary(0, 3, 5) }] });
    expect(r.outcome.state).toBe('finished');
    if (r.outcome.state !== 'finished') return;
    expect(countsLine(r.outcome.summary)).toBe('0 papers with new marks · 3 no change in marks · 5 unchanged · 0 skipped');
    expect(previewNote(r.outcome.summary)).toBe('No marks will change; only stored answer records will be corrected.');
    expect(confirmLabel(r.outcome.summary)).toBe('Regrade 3 papers');
  });

  it('a dry run that finds nothing to change says so and offers no run', () => {
    const s = { changed: 0, sameMarks: 0, unchanged: 4, skipped: 1, failed: 0, changes: [] };
    expect(papersToRegrade(s)).toBe(0);
    expect(previewNote(s)).toBe('Nothing to regrade: every paper already matches the current answer key.');
  });

  it('words the counts in the singular', () => {
    const s = { changed: 1, sameMarks: 0, unchanged: 1, skipped: 0, failed: 0, changes: [] };
    expect(countsLine(s)).toBe('1 paper with new marks · 0 no change in marks · 1 unchanged · 0 skipped');
    expect(previewNote(s)).toBe('Marks of 1 student will change. Students will see new marks.');
    expect(confirmLabel(s)).toBe('Regrade 1 paper');
  });
});

describe('the error wording', () => {
  const cases: [string, unknown, string][] = [
    ['401', httpError(401), 'Your login has expired. Please sign in again.'],
    ['403', httpError(403), 'You do not have permission to do this for this test.'],
    ['404', httpError(404), 'This action is not available on the server yet.'],
    ['a disabled feature', httpError(403, { message: 'Regrade is disabled for this institute' }), 'This feature is not switched on yet.'],
    ['409', httpError(409, { message: 'busy' }), 'The request was refused (error 409)'],
    ['a time-out', Object.assign(new Error('timeout of 30000ms exceeded'), { code: 'ECONNABORTED' }), 'The server took too long to answer. Check your internet connection and try again.'],
    ['no reply', Object.assign(new Error('Network Error'), { code: 'ERR_NETWORK' }), 'Could not reach the server. Check your internet connection and try again.'],
    ['a server fault', httpError(500), 'Something went wrong. Please try again.'],
  ];
  it.each(cases)('%s', (_name, e, text) => expect(regradeErrorText(e)).toBe(text));
});
