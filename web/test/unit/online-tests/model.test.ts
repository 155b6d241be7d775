import { describe, expect, it } from 'vitest';
import {
  answerIds, attemptIdFor, cleanAnswerText, decodeTestText, durationMinutes, testTitle, flattenList, flattenTest, formatTestDate, hasWaitingSubmission, isAnswerEmpty,
  lastAttemptId, newAttemptId, orderByStatus, readPending, refusalReasonText, refusedSubmissions, testStatus,
} from '@/features/online-tests';
import { memoryCache } from './memoryCache';

const now = Date.parse('2025-03-05T12:00:00Z');
const at = (offsetMs: number) => new Date(now + offsetMs).toISOString();

describe('status of a test', () => {
  it.each([
    ['inside the window', at(-60_000), at(60_000), 'live'],
    ['start equal to now', at(0), at(60_000), 'live'],
    ['end equal to now', at(-60_000), at(0), 'live'],
    ['start later', at(60_000), at(120_000), 'upcoming'],
    ['start later, no end', at(60_000), '', 'upcoming'],
    ['end passed', at(-120_000), at(-60_000), 'ended'],
    ['end passed, no start', '', at(-60_000), 'ended'],
    ['start passed, no end', at(-60_000), '', null],
    ['no end, no start', '', '', null],
    ['start not a date', 'soon', at(60_000), null],
  ])('%s', (_, start, end, status) => {
    expect(testStatus({ ot_start_date: start, ot_end_date: end }, now)).toBe(status);
  });

  it('lists Live, then Upcoming, then Ended, and leaves out tests the dates place nowhere', () => {
    const rows = flattenList([
      { overview: { ot_id: 1, ot_start_date: at(-120_000), ot_end_date: at(-60_000) } },
      { overview: { ot_id: 2, ot_start_date: at(60_000), ot_end_date: at(120_000) } },
      { overview: { ot_id: 3, ot_start_date: at(-60_000) } },
      { overview: { ot_id: 4, ot_start_date: at(-60_000), ot_end_date: at(60_000) } },
    ]);
    expect(orderByStatus(rows, now).map((t) => [t.row.ot_id, t.status])).toEqual([['4', 'live'], ['2', 'upcoming'], ['1', 'ended']]);
  });
});

describe('flattening a list entry', () => {
  it('gives empty texts and 0 numbers for what is missing, from an entry without an overview too', () => {
    for (const entry of [{ overview: {} }, {}, null]) {
      const row = flattenTest(entry);
      expect(row).toMatchObject({ ot_id: '', ot_title: '', ot_total_marks: 0, ot_maximum_attempts: 0, total_attempts: 0, ot_result_declared: false });
      expect(row.attempt_ids).toEqual([]);
    }
    const flat = flattenTest({ ot_id: 7, ot_title: 'Flat', ot_maximum_attempts: '-1', attempt_ids: 'a1, a2', ot_result_declared: 1 });
    expect(flat).toMatchObject({ ot_id: '7', ot_title: 'Flat', ot_maximum_attempts: -1, ot_result_declared: true });
    expect(flat.attempt_ids).toEqual(['a1', 'a2']);
  });

  it('takes the newest attempt by its update time, else the last listed id', () => {
    const row = flattenTest({
      overview: { attempt_ids: 'x,y' },
      attempts: [
        { TestAttemptOverview: { ta_id: 'new', ta_updated_at: '2025-03-05T10:00:00Z' } },
        { TestAttemptOverview: { ta_id: 'old', ta_updated_at: '2025-03-01T10:00:00Z' } },
      ],
    });
    expect(lastAttemptId(row)).toBe('new');
    expect(lastAttemptId(flattenTest({ overview: { attempt_ids: 'x,y' } }))).toBe('y');
    expect(lastAttemptId(flattenTest({}))).toBeNull();
  });

  it('reads a list given as JSON text and nothing from text that is not one', () => {
    expect(flattenList(JSON.stringify([{ overview: { ot_id: 1 } }])).map((r) => r.ot_id)).toEqual(['1']);
    expect(flattenList('not json')).toEqual([]);
    expect(flattenList({ data: [] })).toEqual([]);
  });
});

describe('answers', () => {
  it.each([
    ['absent', undefined, 'SINGLE_CHOICE', true],
    ['an option id', '12', 'SINGLE_CHOICE', false],
    ['blank of only invisible characters', '\u200B\u2060\uFEFF\u00AD', 'BLANK', true],
    ['blank of only non-breaking and fixed spaces', '\u00A0\u2007\u202F ', 'BLANK', true],
    ['blank with text between invisible characters', '\u200Bx\u00A0', 'BLANK', false],
    ['blank that looks like an empty array', '[""]', 'BLANK', false],
    ['JSON array of "" and null', '["", null]', 'MULTIPLE_CHOICE', true],
    ['JSON array with an invisible element', '["\u200B"]', 'MULTIPLE_CHOICE', true],
    ['JSON array with an id', '["", "4"]', 'MULTIPLE_CHOICE', false],
    ['older comma text', 'a,b', 'MULTIPLE_CHOICE', false],
    ['an array value of nulls', [null, ''], 'MULTIPLE_CHOICE', true],
    ['text of only zero-width characters', '\u200B\u200B', undefined, true],
  ])('%s', (_, answer, type, empty) => {
    expect(isAnswerEmpty(answer, type)).toBe(empty);
  });

  it('reads "a,b" as the array of "a" and "b", a JSON text as its array', () => {
    expect(answerIds('a,b')).toEqual(['a', 'b']);
    expect(answerIds('["a","b"]')).toEqual(['a', 'b']);
    expect(answerIds('[broken')).toEqual([]);
    expect(answerIds('')).toEqual([]);
  });

  it('cleans invisible characters away and odd spaces into spaces', () => {
    expect(cleanAnswerText('\u00ADa\u00A0b\u2007c\u202Fd\u200B ')).toBe('a b c d');
  });
});

describe('texts from the server', () => {
  it.each([
    ['named and numeric references', 'a &amp; b &#233; &#x41;', 'a & b é A'],
    ['markup in a reference stays text', '&lt;img src=x onerror=alert(1)&gt;', '<img src=x onerror=alert(1)>'],
    ['no reference: left alone', 'a & b', 'a & b'],
    ['CR LF and CR become LF; one leading blank line and the trailing space go', '\r\nfirst\r\nsecond\rthird  \n', 'first\nsecond\nthird'],
  ])('%s', (_, input, output) => {
    expect(decodeTestText(input)).toBe(output);
  });
});

describe('a test with fields the server left out', () => {
  it.each([
    ['null title and duration', { ot_title: null, ot_duration: null }, 'Untitled test', 30],
    ['blank title, zero duration', { ot_title: '  ', ot_duration: 0 }, 'Untitled test', 30],
    ['its own', { ot_title: 'Quiz &amp; more', ot_duration: '45' }, 'Quiz & more', 45],
  ])('%s', (_, overview, title, minutes) => {
    const row = flattenTest({ overview });
    expect(testTitle(row.ot_title)).toBe(title);
    expect(durationMinutes(row.ot_duration)).toBe(minutes);
  });
});

describe('dates', () => {
  // in the computer's time zone: build the instants from local parts
  it.each([
    ['one-digit minutes', new Date(2025, 2, 5, 9, 5), '5 Mar 2025 9:05am'],
    ['midnight', new Date(2025, 0, 1, 0, 0), '1 Jan 2025 12:00am'],
    ['noon', new Date(2025, 11, 31, 12, 0), '31 Dec 2025 12:00pm'],
    ['afternoon', new Date(2024, 1, 29, 23, 59), '29 Feb 2024 11:59pm'],
  ])('%s', (_, date, text) => {
    expect(formatTestDate(date.toISOString())).toBe(text);
  });

  it('gives nothing for a value that is not a date', () => {
    expect(formatTestDate('')).toBe('');
    expect(formatTestDate('not a date')).toBe('');
  });
});

describe('refusals', () => {
  it.each([
    ['attempted at out of test window', "it was taken outside the test's time window"],
    ['maximum attempts reached', 'all attempts for this test were already used'],
    ['invalid test id', 'the test no longer exists'],
    ['paper lost', 'paper lost'],
  ])('%s', (reason, text) => {
    expect(refusalReasonText(reason)).toBe(text);
  });

  it('counts a test as refused only for the attempt the map holds', () => {
    const map = { 1: { attempt_id: 'a' }, 2: { attempt_id: 'b-new' }, 3: { attempt_id: 'c' } };
    const statuses = {
      1: { state: 'rejected' as const, reason: 'maximum attempts reached', attempt_id: 'a', at: 0 },
      2: { state: 'rejected' as const, reason: 'invalid test id', attempt_id: 'b-old', at: 0 },
      3: { state: 'retry' as const, reason: 'busy', attempt_id: 'c', at: 0 },
    };
    expect(refusedSubmissions(map, statuses)).toEqual([{ testId: '1', reason: 'maximum attempts reached' }]);
  });
});

describe('submissions on this computer', () => {
  it('waits when the map holds more tests than are refused', async () => {
    const { cache, values } = memoryCache({
      '9-submission-map': JSON.stringify({ 1: { attempt_id: 'a' } }),
      '9-submission-status': JSON.stringify({ 1: { state: 'rejected', reason: 'x', attempt_id: 'a', at: 0 } }),
    });
    expect(await readPending(9, cache)).toEqual({ waiting: false, refused: [{ testId: '1', reason: 'x' }] });
    values['9-submission-map'] = JSON.stringify({ 1: { attempt_id: 'a' }, 2: { attempt_id: 'b' } });
    expect((await readPending(9, cache)).waiting).toBe(true);
    expect(await readPending(8, cache)).toEqual({ waiting: false, refused: [] });
  });

  it('a map that cannot be read is never taken for an empty one', async () => {
    const { cache } = memoryCache({ '9-submission-map': '{"1": {"attempt_id"' });
    await expect(readPending(9, cache)).rejects.toThrow('Could not read 9-submission-map');
    await expect(hasWaitingSubmission(9, '1', cache)).rejects.toThrow('Could not read 9-submission-map');
    const failing = { ...cache, readData: async () => Promise.reject('Failed to read cache file: denied') };
    await expect(hasWaitingSubmission(9, '1', failing)).rejects.toBe('Failed to read cache file: denied');
  });

  it('makes an attempt id once per test and reuses it', async () => {
    const { cache, values } = memoryCache({ '9-test-attempt-ids': JSON.stringify({ 5: 'kept' }) });
    expect(await attemptIdFor(9, '5', cache)).toBe('kept');
    const made = await attemptIdFor(9, '6', cache);
    expect(made).toMatch(/^duzivev-\d+-[0-9a-z]{1,13}$/);
    expect(JSON.parse(values['9-test-attempt-ids'] as string)).toEqual({ 5: 'kept', 6: made });
    expect(await attemptIdFor(9, '6', cache)).toBe(made);
  });

  it('builds the attempt id from the time and a random fraction', () => {
    expect(newAttemptId(1_741_176_300_000, () => 0.5)).toBe('duzivev-1741176300000-i');
    expect(newAttemptId(1, () => 0.123456789)).toBe(`duzivev-1-${(0.123456789).toString(36).substring(2, 15)}`);
  });
});
