// @vitest-environment node
import { describe, expect, it, beforeAll } from 'vitest';
import {
  calendarWeeks, clickDay, clockOf, closedText, timeText, countValue, hour24, hourInput, minuteInput, passValue, pickWithAll, rangeProblem, storedDate,
  type Day,
} from '@/features/staff/online-tests/editor/schedule';

// a fixed zone half an hour off UTC catches a conversion that ignores the offset
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});

const day = (y: number, m: number, d: number): Day => ({ y, m, d });

describe('time inputs', () => {
  it.each([
    ['hour', '13', '', '12'],
    ['hour', '7', '', '7'],
    ['hour', '1a', '', '1'],
    ['hour', '123', '12', '12'],
    ['hour', '', '5', ''],
    ['minute', '60', '', '59'],
    ['minute', '5x9', '', '59'],
    ['minute', '075', '07', '07'],
    ['minute', 'ab', '3', ''],
  ])('%s typed %j (was %j) → %j', (kind, typed, before, out) => {
    expect((kind === 'hour' ? hourInput : minuteInput)(typed, before)).toBe(out);
  });

  it.each([
    ['12', 'AM', 0],
    ['12', 'PM', 12],
    ['1', 'PM', 13],
    ['11', 'PM', 23],
    ['9', 'AM', 9],
    ['00', 'AM', 0],
  ] as const)('%s %s is hour %i', (h, m, out) => expect(hour24(h, m)).toBe(out));
});

describe('the range "Apply" takes', () => {
  const endBefore = 'End date and time must be greater than start date and time.';
  const tenThirty = storedDate(day(2026, 2, 5), { hour: '10', minute: '30', meridiem: 'AM' });
  it.each([
    ['the same day, 9:59 AM', storedDate(day(2026, 2, 5), { hour: '9', minute: '59', meridiem: 'AM' }), endBefore],
    ['the same moment', tenThirty, endBefore],
    ['a minute later', storedDate(day(2026, 2, 5), { hour: '10', minute: '31', meridiem: 'AM' }), null],
    ['no end yet', '', null],
  ])('from 10:30 AM to %s', (_n, end, out) => expect(rangeProblem(tenThirty, end)).toBe(out));
});

describe('stored dates', () => {
  it('Apply writes the local day and time in UTC', () => {
    expect(storedDate(day(2026, 2, 5), { hour: '9', minute: '30', meridiem: 'AM' })).toBe('2026-03-05T04:00:00.000Z');
    expect(storedDate(day(2026, 2, 5), { hour: '12', minute: '00', meridiem: 'AM' })).toBe('2026-03-04T18:30:00.000Z');
    expect(storedDate(day(2026, 2, 5), { hour: '1', minute: '5', meridiem: 'PM' })).toBe('2026-03-05T07:35:00.000Z');
  });

  it.each([
    ['2026-03-04T18:30:00.000Z', { hour: '12', minute: '00', meridiem: 'AM' }],
    ['2026-03-05T07:35:00.000Z', { hour: '1', minute: '05', meridiem: 'PM' }],
    ['2026-03-05T06:30:00.000Z', { hour: '12', minute: '00', meridiem: 'PM' }],
    ['', { hour: '00', minute: '00', meridiem: 'AM' }],
    ['not a date', { hour: '00', minute: '00', meridiem: 'AM' }],
  ])('initial time of %j', (iso, out) => expect(clockOf(iso)).toEqual(out));

  it.each([
    ['12', '00', 'AM', '12:00 AM'],
    ['00', '00', 'AM', '12:00 AM'],
    ['0', '7', 'PM', '12:07 PM'],
    ['', '', 'AM', '12:00 AM'],
    ['1', '05', 'PM', '1:05 PM'],
    ['11', '59', 'PM', '11:59 PM'],
  ] as const)('the 12-hour clock shows %s:%s %s as %s', (hour, minute, meridiem, text) =>
    expect(timeText({ hour, minute, meridiem })).toBe(text));

  it('closed text: no times without a day, the start time with a start only, both with a range', () => {
    const t = clockOf('');
    const pm = { hour: '1', minute: '05', meridiem: 'PM' as const };
    expect(closedText({ start: null, end: null }, t, t)).toEqual({ dates: 'Select date range', times: '' });
    expect(closedText({ start: null, end: null }, pm, pm).times).toBe('');
    expect(closedText({ start: day(2026, 0, 9), end: null }, pm, t)).toEqual({ dates: '01/09/2026', times: '1:05 PM' });
    expect(closedText({ start: day(2026, 0, 9), end: day(2026, 10, 20) }, pm, t)).toEqual({ dates: '01/09/2026 - 11/20/2026', times: '1:05 PM - 12:00 AM' });
  });
});

describe('range clicks and calendar', () => {
  it('the second click ends the range, or swaps when earlier; a third starts again', () => {
    const a = day(2026, 4, 10);
    const b = day(2026, 4, 3);
    const first = clickDay({ start: null, end: null }, a);
    expect(first).toEqual({ start: a, end: null });
    expect(clickDay(first, b)).toEqual({ start: b, end: a });
    expect(clickDay(first, day(2026, 4, 20))).toEqual({ start: a, end: day(2026, 4, 20) });
    expect(clickDay({ start: b, end: a }, day(2026, 5, 1))).toEqual({ start: day(2026, 5, 1), end: null });
  });

  it('six weeks from the Sunday on or before the first', () => {
    const weeks = calendarWeeks(2026, 2); // March 2026 starts on a Sunday
    expect(weeks).toHaveLength(6);
    expect(weeks[0][0]).toEqual(day(2026, 2, 1));
    const feb = calendarWeeks(2026, 1); // February 2026 starts on a Sunday too; January 2027 on a Friday
    expect(feb[5][6]).toEqual(day(2026, 2, 14));
    expect(calendarWeeks(2027, 0)[0][0]).toEqual(day(2026, 11, 27));
  });
});

describe('settings values and pickers', () => {
  it.each([
    ['40', 40],
    ['12.5', 12.5],
    ['', 0],
    ['x', 0],
  ])('pass %j → %s', (t, n) => expect(passValue(t)).toBe(n));

  it.each([
    ['45', 30, 45],
    ['', 30, 30],
    ['0', 30, 30],
    ['abc', 1, 1],
    ['3', 1, 3],
  ])('count %j (fallback %i) → %i', (t, f, n) => expect(countValue(t, f)).toBe(n));

  it.each([
    [['all'], ['all', '4'], ['4']],
    [['4'], ['4', 'all'], ['all']],
    [['4', '5'], ['4', '5', 'all'], ['all']],
    [['4', '5'], ['5'], ['5']],
    [['4'], [], []],
  ])('"All" rule: %j then %j → %j', (before, after, out) => expect(pickWithAll(before, after)).toEqual(out));
});
