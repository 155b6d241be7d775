import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  followUpload, forgetBeforeUpload, readStatus, rememberUpload, resumableUpload, uploadKeys, uploadProblem, uploadQuery, type UploadStatus,
} from '@/features/staff/online-tests/editor/bulk';

describe('status replies', () => {
  it.each([
    [{ status: 'Completed' }, 'Completed', 'Questions uploaded successfully!'],
    [{ status: 'Failed', message: 'Bad sheet' }, 'Failed', 'Bad sheet'],
    [{ status: 'Failed' }, 'Failed', 'Failed to upload questions. Please try again.'],
    [{ status: 'Partial_Failed', failed_books: [{}, {}, {}] }, 'Partial_Failed', '3 questions failed to upload. Please try again.'],
    [{ status: 'Partial_Failed', failed_books: [] }, 'Partial_Failed', 'Some questions failed to upload. Please try again.'],
    [{ status: 'Partial_Failed' }, 'Partial_Failed', 'Some questions failed to upload. Please try again.'],
    [{ status: 'Uploading' }, 'Uploading', 'File uploaded, processing questions...'],
    [{ status: 'Processing' }, 'Processing', 'Processing your upload...'],
    [{ status: 'Queued' }, 'Processing', 'Processing your upload...'],
    [{ data: { status: 'Completed' } }, 'Completed', 'Questions uploaded successfully!'],
  ])('%j → %s', (body, state, message) => expect(readStatus(body)).toEqual({ state, message }));
});

describe('following an upload', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  const run = (check: () => Promise<unknown>) => {
    const seen: UploadStatus[] = [];
    const done = followUpload(check, (s) => seen.push(s));
    return { seen, done };
  };

  it('polls every 8 s, one request at a time, until an end state', async () => {
    const replies = [{ status: 'Processing' }, { status: 'Uploading' }, { status: 'Partial_Failed', failed_books: [1, 2, 3] }];
    let inFlight = 0;
    let most = 0;
    const check = vi.fn(async () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      await new Promise((r) => setTimeout(r, 3000));
      inFlight -= 1;
      return replies.shift();
    });
    const { seen, done } = run(check);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await done).toEqual({ state: 'Partial_Failed', message: '3 questions failed to upload. Please try again.' });
    expect(seen.map((s) => s.state)).toEqual(['Processing', 'Uploading', 'Partial_Failed']);
    expect(check).toHaveBeenCalledTimes(3);
    expect(most).toBe(1);
  });

  it('a failed status request ends with "Failed"', async () => {
    const { done } = run(async () => {
      throw new Error('500');
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(await done).toEqual({ state: 'Failed', message: 'Error checking upload status. Please try again.' });
  });

  it('gives up after 5 minutes', async () => {
    const check = vi.fn(async () => ({ status: 'Processing' }));
    const { done } = run(check);
    let settled = false;
    void done.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(4 * 60_000);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000 + 8000);
    expect(await done).toEqual({ state: 'Failed', message: 'Upload process timed out. Please try again.' });
    expect(check.mock.calls.length).toBeLessThanOrEqual(300_000 / 8000 + 1);
  });

  it('stops without a result when the page goes', async () => {
    const ctl = new AbortController();
    const check = vi.fn(async () => ({ status: 'Processing' }));
    const done = followUpload(check, () => {}, ctl.signal);
    await vi.advanceTimersByTimeAsync(10);
    ctl.abort();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await done).toBeNull();
    expect(check).toHaveBeenCalledTimes(1);
  });
});

describe('stored keys', () => {
  beforeEach(() => localStorage.clear());
  const t0 = 1_750_000_000_000;

  it.each([
    ['19 minutes later, same test', '72', 19, 'op-9', true],
    ['21 minutes later, same test', '72', 21, null, false],
    ['another test', '73', 1, null, true],
  ])('%s', (_, opened, minutes, resumed, keysKept) => {
    rememberUpload(localStorage, '72', 'op-9', t0);
    expect(resumableUpload(localStorage, opened, t0 + minutes * 60_000)).toBe(resumed);
    expect(localStorage.getItem(uploadKeys.operationId) !== null).toBe(keysKept);
  });

  it('a new upload forgets the operation and its test, not the time', () => {
    rememberUpload(localStorage, '72', 'op-9', t0);
    forgetBeforeUpload(localStorage);
    expect([localStorage.getItem(uploadKeys.testId), localStorage.getItem(uploadKeys.operationId), localStorage.getItem(uploadKeys.timestamp)]).toEqual([null, null, String(t0)]);
  });
});

describe('upload checks and query', () => {
  const file = new File(['x'], 'q.xlsx');
  it.each([
    [{ file: null, testId: '72', title: 'T', campusId: 11, role: 4 }, 'Please select a file to upload'],
    [{ file, testId: null, title: 'T', campusId: null, role: 1 }, 'Please select a institute'],
    [{ file, testId: null, title: 'T', campusId: null, role: 4 }, null],
    [{ file, testId: null, title: '  ', campusId: 11, role: 7 }, 'Please add a test title'],
    [{ file, testId: '72', title: '', campusId: null, role: 1 }, null],
  ])('%j → %s', (c, out) => expect(uploadProblem(c)).toBe(out));

  it.each([
    [{ file, testId: '72', title: 'T', campusId: 11, role: 1 }, { test_id: '72' }],
    [{ file, testId: null, title: 'My quiz', campusId: 12, role: 1 }, { test_name: 'My quiz', campus_id: '12' }],
    [{ file, testId: null, title: 'My quiz', campusId: 11, role: 4 }, { test_name: 'My quiz' }],
  ])('query of %j', (c, out) => expect(uploadQuery(c)).toEqual(out));
});
