// "My tests": the learner's attempts as one row per test, with its earlier tries.
import { bandOf, type Band } from './bands';
import type { Attempt } from './queries';
import { num, text } from './records';
import { counted } from '@/lib/counted';

export interface MyTest {
  key: string;
  latest: Attempt;
  finished: boolean;
  /** The latest finished score; null while running or without a score. */
  score: number | null;
  tries: number;
  best: number | null;
  timeRanOut: boolean;
  startedAt: number;
}

export type MyTestSort = 'latest' | 'oldest' | 'highest' | 'lowest';

export const myTestSorts: { value: MyTestSort; label: string }[] = [
  { value: 'latest', label: 'Latest first' },
  { value: 'oldest', label: 'Oldest first' },
  { value: 'highest', label: 'Highest score first' },
  { value: 'lowest', label: 'Lowest score first' },
];

export const myTestBands: { value: Band; label: string }[] = [
  { value: 'weak', label: 'Needs work (below 45%)' },
  { value: 'okay', label: 'Okay (45–64%)' },
  { value: 'strong', label: 'Strong (65% and up)' },
];

export const myTestsPageSize = 10;

const time = (v: unknown) => {
  const t = Date.parse(text(v));
  return Number.isFinite(t) ? t : 0;
};
const ended = (a: Attempt) => a.ended_at !== null && a.ended_at !== undefined && a.ended_at !== '';

/** One row per test (its attachment), the latest attempt in front. */
export function groupAttempts(rows: Attempt[]): MyTest[] {
  const groups = new Map<string, Attempt[]>();
  for (const a of rows) {
    const key = text(a.attachment_id ?? a.placement_id ?? a.attempt_id);
    if (!key) continue;
    groups.set(key, [...(groups.get(key) ?? []), a]);
  }
  return [...groups].map(([key, list]) => {
    const sorted = [...list].sort((a, b) => time(b.started_at) - time(a.started_at) || (num(b.attempt_id) ?? 0) - (num(a.attempt_id) ?? 0));
    const latest = sorted[0];
    const scores = list.filter(ended).map((a) => num(a.percentage)).filter((p): p is number => p !== null);
    const finished = ended(latest);
    return {
      key,
      latest,
      finished,
      score: finished ? num(latest.percentage) : null,
      tries: list.length,
      best: scores.length ? Math.max(...scores) : null,
      timeRanOut: finished && text(latest.end_reason).toUpperCase() === 'TIME_UP',
      startedAt: time(latest.started_at),
    };
  });
}

/** Sorted, and filtered by the band of the latest score when a band is chosen. */
export function arrangeMyTests(tests: MyTest[], sort: MyTestSort, band: Band | null): MyTest[] {
  const kept = band ? tests.filter((t) => t.score !== null && bandOf(t.score) === band) : tests;
  const byScore = (dir: number) => (a: MyTest, b: MyTest) =>
    a.score === null ? (b.score === null ? 0 : 1) : b.score === null ? -1 : dir * (a.score - b.score) || b.startedAt - a.startedAt;
  const order = {
    latest: (a: MyTest, b: MyTest) => b.startedAt - a.startedAt,
    oldest: (a: MyTest, b: MyTest) => a.startedAt - b.startedAt,
    highest: byScore(-1),
    lowest: byScore(1),
  }[sort];
  return [...kept].sort(order);
}

/** "{n} tries · best {p}%" once a test was taken more than once. */
export function triesText(t: MyTest): string | null {
  if (t.tries < 2) return null;
  return t.best === null ? counted(t.tries, 'try', 'tries') : `${counted(t.tries, 'try', 'tries')} · best ${Math.round(t.best)}%`;
}
