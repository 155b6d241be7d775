import { describe, expect, it } from 'vitest';
import { flattenTest } from '@/features/online-tests';
import { memoryCache } from './memoryCache';
import { StartRefused, checkFailedText, startAttempt, unreadableStartText } from '@/features/online-tests/startChecks';

const now = new Date(2025, 2, 5, 12, 0).getTime();
const iso = (d: Date) => d.toISOString();
const window = { ot_start_date: iso(new Date(2025, 2, 5, 9, 5)), ot_end_date: iso(new Date(2025, 2, 5, 18, 30)) };

describe('starting a test', () => {
  it.each([
    ['not started', { ot_start_date: iso(new Date(2025, 2, 6, 9, 5)) }, {}, 'Test has not started yet. It will be available from 6 Mar 2025 9:05am'],
    ['ended', { ot_end_date: iso(new Date(2025, 2, 4, 0, 0)) }, {}, 'Test has ended. The deadline was 4 Mar 2025 12:00am'],
    ['attempts used up', { ot_maximum_attempts: 2, total_attempts: 2 }, {}, 'You have exhausted all 2 attempts for this test. No more attempts available.'],
    [
      'a submission still waiting',
      { ot_maximum_attempts: 3, total_attempts: 1 },
      { '9-submission-map': JSON.stringify({ 5: { attempt_id: 'earlier' } }) },
      'Cannot start test again. Please wait for your previous attempt to sync or contact support.',
    ],
    ['no limit whatever the count', { ot_maximum_attempts: -1, total_attempts: 9 }, {}, null],
  ])('%s', async (_, overview, stored, refusal) => {
    const { cache, values } = memoryCache({ ...stored });
    const tracked: unknown[] = [];
    const test = flattenTest({ overview: { ot_id: 5, ot_maximum_attempts: 1, ...window, ...overview } });
    const run = startAttempt(test, 9, { now: () => now, cache, track: async (n, p) => void tracked.push([n, p]) });
    if (refusal) {
      await expect(run).rejects.toThrow(refusal);
      expect(tracked).toEqual([]);
      expect(values['9-test-attempt-ids']).toBeUndefined();
    } else {
      const id = await run;
      expect(id).toMatch(/^duzivev-\d+-[0-9a-z]+$/);
      expect(tracked).toEqual([['online_test.started', { test_id: '5' }]]);
      expect(JSON.parse(values['9-test-attempt-ids'] as string)).toEqual({ 5: id });
    }
  });

  it.each(['9-submission-map', '9-test-attempt-ids'])('a failed read of %s refuses the start with a retry and writes nothing', async (file) => {
    const { cache, values } = memoryCache({ '9-test-attempt-ids': JSON.stringify({}) });
    const failing = {
      ...cache,
      readData: async (key: string) => {
        if (key === file) throw 'Failed to read cache file: Permission denied (os error 13)';
        return cache.readData(key);
      },
    } as typeof cache;
    const tracked: unknown[] = [];
    const test = flattenTest({ overview: { ot_id: 5, ot_maximum_attempts: 3, total_attempts: 1, ...window } });
    const refusal = await startAttempt(test, 9, { now: () => now, cache: failing, track: async (n, p) => void tracked.push([n, p]) }).catch((e) => e);
    expect(refusal).toBeInstanceOf(StartRefused);
    expect(refusal).toMatchObject({ message: checkFailedText, retry: true });
    expect(tracked).toEqual([]);
    expect(values['9-test-attempt-ids']).toBe('{}');
  });

  it.each(['9-submission-map', '9-test-attempt-ids'])('%s holding no object refuses the start for good and writes nothing', async (file) => {
    const { cache, values } = memoryCache({ '9-test-attempt-ids': JSON.stringify({}), [file]: '{"5": ' });
    const test = flattenTest({ overview: { ot_id: 5, ot_maximum_attempts: 3, total_attempts: 1, ...window } });
    const refusal = await startAttempt(test, 9, { now: () => now, cache, track: async () => {} }).catch((e) => e);
    expect(refusal).toMatchObject({ message: unreadableStartText, retry: false });
    expect(values[file]).toBe('{"5": ');
  });
});
