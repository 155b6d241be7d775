// How the placement report writes durations, dates, paged ranges and the time a test took.
import { dayMonthYear } from '@/features/resume/names';
import { num } from '@/features/placement/records';

/** "—", "<1s", "{s}s", "{m}m {s}s" / "{m}m", "{h}h {m}m". */
export function formatDuration(seconds: unknown): string {
  const s = num(seconds);
  if (s === null || s < 0) return '—';
  if (s < 1) return '<1s';
  const whole = Math.round(s);
  if (whole < 60) return `${whole}s`;
  if (whole < 3600) {
    const m = Math.floor(whole / 60);
    const rest = whole % 60;
    return rest ? `${m}m ${rest}s` : `${m}m`;
  }
  return `${Math.floor(whole / 3600)}h ${Math.floor((whole % 3600) / 60)}m`;
}

/** A server time as a Date, or null when it is missing or unreadable. */
export function dateOf(v: unknown): Date | null {
  if (v === null || v === undefined || v === '') return null;
  const d = v instanceof Date ? v : new Date(typeof v === 'number' ? v : String(v));
  return Number.isNaN(d.getTime()) ? null : d;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "{d} {Mon} {yyyy}" in local time, "—" when unknown. */
export const formatDay = (v: unknown) => {
  const d = dateOf(v);
  return d ? dayMonthYear(d) : '—';
};

/** "{d} {Mon} {yyyy}, {HH}:{MM}" in local time, "—" when unknown. */
export const formatDayTime = (v: unknown) => {
  const d = dateOf(v);
  return d ? `${dayMonthYear(d)}, ${two(d.getHours())}:${two(d.getMinutes())}` : '—';
};

/** Seconds from start to end, capped at the time limit (minutes) when there is one; null while unfinished. */
export function timeTakenSeconds(startedAt: unknown, endedAt: unknown, givenMinutes?: unknown): number | null {
  const start = dateOf(startedAt);
  const end = dateOf(endedAt);
  if (!start || !end) return null;
  const taken = Math.max(0, (end.getTime() - start.getTime()) / 1000);
  const limit = num(givenMinutes);
  return limit !== null && limit > 0 ? Math.min(taken, limit * 60) : taken;
}

/** The rows of one page of `size` and the texts beside its buttons. */
export function pageOf<T>(rows: readonly T[], page: number, size = 5) {
  const pages = Math.max(1, Math.ceil(rows.length / size));
  const current = Math.min(Math.max(1, page), pages);
  const from = rows.length === 0 ? 0 : (current - 1) * size + 1;
  const to = Math.min(rows.length, current * size);
  return {
    rows: rows.slice(from === 0 ? 0 : from - 1, to),
    page: current,
    pages,
    range: `${from}–${to} of ${rows.length}`,
    position: `${current} / ${pages}`,
  };
}
