// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { followImport, noSubjectText, readImportReply, uploadOutcome } from '@/features/staff/kit/sheetImport';

describe('followImport', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const replies = (...list: Array<unknown | Error>) => {
    const check = vi.fn();
    for (const r of list) check.mockImplementationOnce(() => (r instanceof Error ? Promise.reject(r) : Promise.resolve(r)));
    return check;
  };

  it.each([
    ['Success', { status: 'Success', data: { created: 3, updated: 1 } }, { created: 3, updated: 1 }, 0],
    ['Partial_Failed', { status: 'Partial_Failed', data: { created: 2, failed_rows: [{ row: 4, error: 'Level is unknown' }] } }, { created: 2, failed_rows_count: 1 }, 1],
    ['Failed', { status: 'Failed', message: 'Sheet has no rows' }, {}, 0],
  ])('"Processing" twice, then %s', async (status, last, counts, failedRows) => {
    const check = replies({ status: 'Processing' }, { data: { status: 'Processing' } }, last);
    const seen: string[] = [];
    const done = followImport('op-1', { check, onProgress: (p) => seen.push(p.reply?.status ?? '') });
    await vi.advanceTimersByTimeAsync(1999);
    expect(check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2000);
    const outcome = await done;
    expect(check).toHaveBeenCalledTimes(3);
    expect(check).toHaveBeenCalledWith('op-1');
    expect(seen).toEqual(['Processing', 'Processing', status]);
    expect(outcome).toMatchObject({ kind: 'ended', status, reply: { counts } });
    if (outcome.kind === 'ended') expect(outcome.reply.failedRows).toHaveLength(failedRows);
  });

  it('a status request answering 500 leaves the import open instead of failing it', async () => {
    const check = replies({ status: 'Processing' }, Object.assign(new Error('Request failed with status code 500'), { response: { status: 500 } }));
    const done = followImport('op-2', { check });
    await vi.advanceTimersByTimeAsync(2000);
    expect(await done).toEqual({ kind: 'unreachable', operationId: 'op-2' });
    expect(check).toHaveBeenCalledTimes(2);
  });

  it('stops asking once cancelled', async () => {
    const check = vi.fn().mockResolvedValue({ status: 'Processing' });
    const controller = new AbortController();
    const done = followImport('op-3', { check, signal: controller.signal });
    await vi.advanceTimersByTimeAsync(2000);
    controller.abort();
    expect(await done).toEqual({ kind: 'cancelled' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(check).toHaveBeenCalledTimes(2);
  });
});

describe('reading import replies', () => {
  it.each([
    ['an operation to follow', { data: { operation_id: 'op-9' } }, { kind: 'follow', operationId: 'op-9' }],
    ['an operation id at the top', { operation_id: 7, status: 'Processing' }, { kind: 'follow', operationId: '7' }],
    ['an import that ended at once', { status: 'Failed', message: 'Bad header' }, { kind: 'ended', status: 'Failed' }],
    ['a reply with neither', { message: 'ok' }, { kind: 'none' }],
  ])('%s', (_, body, expected) => {
    expect(uploadOutcome(body)).toMatchObject(expected);
  });

  it('reads failed rows in the shapes the server uses', () => {
    expect(readImportReply({ data: { status: 'Partial_Failed', errors: [{ row_number: 5, reason: 'Course ID not found' }, 'Row 9: empty title'] } }).failedRows).toEqual([
      { row: '5', reason: 'Course ID not found' },
      { row: '2', reason: 'Row 9: empty title' },
    ]);
  });
});

describe('the no-subject warning', () => {
  // only the "(s)" ending follows the count; the rest of the sentence is fixed
  it.each([
    [1, '1 course were created with no subject and are invisible to students. Attach them via Scopes on each course.'],
    [2, '2 courses were created with no subject and are invisible to students. Attach them via Scopes on each course.'],
  ])('%i', (n, text) => expect(noSubjectText(n)).toBe(text));
});
