// The test's settings: the number fields, the date-range picker's rules (calendar, clicks, the
// 12-hour time inputs, stored dates in UTC) and the "All" rule of the semester and division pickers.
import { endBeforeStartText } from '../create';

/** Pass mark: the number typed, 0 when it is not one. */
export const passValue = (typed: string) => {
  const n = Number(typed);
  return typed.trim() !== '' && Number.isFinite(n) ? n : 0;
};
/** The integer typed, or `fallback` when it is empty, 0 or not a number. */
export const countValue = (typed: string, fallback: number) => {
  const n = parseInt(typed, 10);
  return Number.isFinite(n) && n !== 0 ? n : fallback;
};

export type Meridiem = 'AM' | 'PM';
export interface ClockTime {
  hour: string;
  minute: string;
  meridiem: Meridiem;
}

/** Digits only, two at most; a third digit is refused (the value stays as it was). */
function twoDigits(typed: string, before: string, max: number): string {
  const digits = typed.replace(/\D/g, '');
  if (digits.length > 2) return before;
  if (digits === '') return '';
  return Number(digits) > max ? String(max) : digits;
}
export const hourInput = (typed: string, before = '') => twoDigits(typed, before, 12);
export const minuteInput = (typed: string, before = '') => twoDigits(typed, before, 59);

/** The 24-hour hour of a 12-hour clock: 12 AM is 0, PM adds 12 below 12. */
export function hour24(hour: string, meridiem: Meridiem): number {
  const h = Number(hour) || 0;
  if (meridiem === 'AM') return h === 12 ? 0 : h;
  return h < 12 ? h + 12 : h;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The time shown for a stored date; without one "00" : "00" AM. */
export function clockOf(iso: string): ClockTime {
  const d = iso ? new Date(iso) : null;
  if (!d || Number.isNaN(d.getTime())) return { hour: '00', minute: '00', meridiem: 'AM' };
  const h = d.getHours();
  return { hour: String(h % 12 === 0 ? 12 : h % 12), minute: pad(d.getMinutes()), meridiem: h >= 12 ? 'PM' : 'AM' };
}

/** A calendar day, local. */
export interface Day {
  y: number;
  m: number;
  d: number;
}
export const dayOf = (date: Date): Day => ({ y: date.getFullYear(), m: date.getMonth(), d: date.getDate() });
export const dayFromIso = (iso: string): Day | null => {
  const d = iso ? new Date(iso) : null;
  return d && !Number.isNaN(d.getTime()) ? dayOf(d) : null;
};
const ordinal = (x: Day) => x.y * 10000 + x.m * 100 + x.d;
export const compareDays = (a: Day, b: Day) => ordinal(a) - ordinal(b);
export const sameDay = (a: Day | null, b: Day | null) => Boolean(a && b && compareDays(a, b) === 0);

/** The chosen local day at the chosen time, as ISO 8601 in UTC. */
export const storedDate = (day: Day, t: ClockTime) =>
  new Date(day.y, day.m, day.d, hour24(t.hour, t.meridiem), Number(t.minute) || 0).toISOString();

/**
 * The range's problem: an end at or before the start, worded as the creation dialog words it.
 * A test like that opens read-only once live, so it could no longer be mended.
 */
export function rangeProblem(startIso: string, endIso: string): string | null {
  if (!startIso || !endIso) return null;
  const start = new Date(startIso).getTime();
  const end = new Date(endIso).getTime();
  if (!Number.isFinite(start) || !Number.isFinite(end)) return null;
  return end <= start ? endBeforeStartText : null;
}

export interface Range {
  start: Day | null;
  end: Day | null;
}

/** The first click starts a range; the next ends it, swapping when it is earlier than the start. */
export function clickDay(r: Range, day: Day): Range {
  if (!r.start || r.end) return { start: day, end: null };
  return compareDays(day, r.start) < 0 ? { start: day, end: r.start } : { start: r.start, end: day };
}

/** Days shaded while only the start is set: from the start up to the pointer. */
export function shaded(r: Range, day: Day, hover: Day | null): boolean {
  if (r.start && r.end) return compareDays(day, r.start) >= 0 && compareDays(day, r.end) <= 0;
  if (r.start && hover) {
    const [a, b] = compareDays(hover, r.start) < 0 ? [hover, r.start] : [r.start, hover];
    return compareDays(day, a) >= 0 && compareDays(day, b) <= 0;
  }
  return false;
}

/** Six weeks of seven days from the Sunday on or before the month's first day. */
export function calendarWeeks(year: number, month: number): Day[][] {
  const first = new Date(year, month, 1);
  const start = new Date(year, month, 1 - first.getDay());
  return Array.from({ length: 6 }, (_, w) =>
    Array.from({ length: 7 }, (_, i) => dayOf(new Date(start.getFullYear(), start.getMonth(), start.getDate() + w * 7 + i))),
  );
}
export const weekdayLetters = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

export const dateText = (x: Day) => `${pad(x.m + 1)}/${pad(x.d)}/${x.y}`;
/** A time on the 12-hour clock: hour 0 (the inputs' "00") reads as 12. */
export const timeText = (t: ClockTime) => `${Number(t.hour) % 12 || 12}:${pad(Number(t.minute) || 0)} ${t.meridiem}`;

/** The closed picker's two lines; a time shows only beside a chosen day. */
export function closedText(r: Range, startTime: ClockTime, endTime: ClockTime): { dates: string; times: string } {
  if (!r.start) return { dates: 'Select date range', times: '' };
  if (!r.end) return { dates: dateText(r.start), times: timeText(startTime) };
  return { dates: `${dateText(r.start)} - ${dateText(r.end)}`, times: `${timeText(startTime)} - ${timeText(endTime)}` };
}

export const allChoice = 'all';

/** "All" drops the other choices; anything chosen after "All" drops it. */
export function pickWithAll(before: string[], after: string[]): string[] {
  const added = after.filter((v) => !before.includes(v));
  if (added.includes(allChoice)) return [allChoice];
  if (after.includes(allChoice) && after.length > 1) return after.filter((v) => v !== allChoice);
  return after;
}

/** A picker's choice without "All": the ids it maps. */
export const chosenIds = (choice: string[]) => choice.filter((v) => v !== allChoice);
