// Where a contest stands at a moment, its schedule texts and the list filter.
import { formatTestDate } from '@/features/online-tests/dates';
import { dateMs } from '@/features/online-tests/testData';
import type { Hackathon } from './index';

export type HackathonState = 'Upcoming' | 'Ongoing' | 'Ended';

type Times = Pick<Hackathon, 'start_time' | 'end_time'>;

const bound = (v: string | null) => (v === null ? null : dateMs(v));

/** A contest without readable times is always open. */
export const alwaysOpen = (h: Times): boolean => bound(h.start_time) === null && bound(h.end_time) === null;

/** "Upcoming" before the start, "Ended" after the end, "Ongoing" between; a missing or unreadable time sets no bound. */
export function hackathonState(h: Times, now: number): HackathonState {
  const start = bound(h.start_time);
  const end = bound(h.end_time);
  if (start !== null && now < start) return 'Upcoming';
  if (end !== null && now > end) return 'Ended';
  return 'Ongoing';
}

/** "Starts {t}" and "Ends {t}" for the times given, or "Always open · no deadline" without either. */
export function scheduleLines(h: Times): string[] {
  const lines: string[] = [];
  if (bound(h.start_time) !== null) lines.push(`Starts ${formatTestDate(h.start_time!)}`);
  if (bound(h.end_time) !== null) lines.push(`Ends ${formatTestDate(h.end_time!)}`);
  return lines.length ? lines : ['Always open · no deadline'];
}

/** "{n} min", or "No time limit" for a contest without a known time (it never ends on its own). */
export const durationText = (minutes: number): string => (minutes > 0 ? `${minutes} min` : 'No time limit');

export const hackathonFilters = ['All', 'Only Attempted', 'Ongoing', 'Upcoming', 'Ended'] as const;
export type HackathonFilter = (typeof hackathonFilters)[number];

/**
 * The rows a filter and a name search keep, in list order. `attempted` tells whether the user started
 * a contest; without it "Only Attempted" keeps none.
 */
export function filterHackathons<T extends Hackathon>(
  list: readonly T[],
  { filter, search, now, attempted }: { filter: HackathonFilter; search: string; now: number; attempted?: (h: T) => boolean },
): T[] {
  const q = search.trim().toLowerCase();
  return list.filter((h) => {
    if (q && !h.name.toLowerCase().includes(q)) return false;
    if (filter === 'All') return true;
    if (filter === 'Only Attempted') return attempted ? attempted(h) : false;
    return hackathonState(h, now) === filter;
  });
}
