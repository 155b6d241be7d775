// Placement readiness: résumé, preparation tests and interviews weighed into one score.
import { scoreOfRecord, type ResumeRecord } from '@/features/resume/recordScore';
import { bandLabels, bandOf, notStarted, type Band } from './bands';
import { num, rowsOf } from './records';

export type PartName = 'resume' | 'practice' | 'interview';
export const partWeights: Record<PartName, number> = { resume: 0.2, practice: 0.4, interview: 0.4 };
const order: PartName[] = ['resume', 'practice', 'interview'];

export interface PartInput {
  /** Raw score, any range; null or missing counts as 0. */
  score: number | null | undefined;
  hasData: boolean;
}

export interface Part {
  score: number;
  hasData: boolean;
}

export interface Readiness {
  score: number;
  parts: Record<PartName, Part>;
  started: number;
  /** Only once all three parts have data. */
  band: Band | null;
  /** "Strong" …, "{k} of 3 started" or "Not started". */
  label: string;
  /** "—" when nothing is started. */
  display: string;
}

/** Clamped to 0..100 and rounded; anything unreadable is 0. */
export function partScore(v: unknown): number {
  const n = Number(v);
  if (v === null || v === undefined || !Number.isFinite(n)) return 0;
  return Math.round(Math.min(100, Math.max(0, n)));
}

export function readiness(input: Record<PartName, PartInput>): Readiness {
  const parts = Object.fromEntries(
    order.map((name) => {
      const p = input[name];
      const hasData = Boolean(p?.hasData);
      return [name, { score: hasData ? partScore(p?.score) : 0, hasData }];
    }),
  ) as Record<PartName, Part>;
  const score = Math.round(order.reduce((sum, name) => sum + partWeights[name] * parts[name].score, 0));
  const started = order.filter((name) => parts[name].hasData).length;
  const band = started === order.length ? bandOf(score) : null;
  const label = band ? bandLabels[band] : started ? `${started} of 3 started` : notStarted;
  return { score, parts, started, band, label, display: started ? String(score) : '—' };
}

export const explanation = {
  lead: 'Your readiness combines three parts:',
  formula: (p: Record<PartName, Part>) => `0.2 × ${p.resume.score} + 0.4 × ${p.practice.score} + 0.4 × ${p.interview.score}`,
  notStarted: "A part you haven't started counts as 0. Retaking a test replaces your old score for it.",
  band: 'The band appears once all three parts have a score. Your targets change your suggestions, not this score.',
};

/** A résumé's score: the same one its list and builder show. */
export function resumeScoreOf(record: Record<string, unknown>): number | null {
  return scoreOfRecord(record as ResumeRecord);
}

/** Average of the résumé scores above 0. */
export function resumePart(body: unknown): PartInput {
  const scores = rowsOf(body)
    .map(resumeScoreOf)
    .filter((s): s is number => s !== null && s > 0);
  return scores.length ? { score: scores.reduce((a, b) => a + b, 0) / scores.length, hasData: true } : { score: 0, hasData: false };
}

/** The learner's ranking row: `me`, else the row with the learner's user id. */
export function practicePart(body: unknown, userId: number): PartInput {
  const b = (body ?? {}) as { me?: unknown };
  const me =
    b.me && typeof b.me === 'object'
      ? (b.me as Record<string, unknown>)
      : rowsOf(body).find((r) => userId > 0 && Number(r.user_id) === userId);
  if (!me) return { score: 0, hasData: false };
  const taken = num(me.total_test_taken) ?? 0;
  const average = num(me.average_percentage);
  const total = num(me.total_percentage);
  const score = average ?? (total !== null && taken > 0 ? total / taken : 0);
  return { score, hasData: taken > 0 };
}

/** Cards' total_percentage weighted by scored interviews, else by all interviews. */
export function interviewPart(body: unknown): PartInput {
  const cards = rowsOf(body);
  const weighted = (weightOf: (c: Record<string, unknown>) => number) => {
    let sum = 0;
    let weight = 0;
    for (const c of cards) {
      const w = weightOf(c);
      const p = num(c.total_percentage);
      if (w > 0 && p !== null) {
        sum += p * w;
        weight += w;
      }
    }
    return weight > 0 ? sum / weight : null;
  };
  const scored = weighted((c) => num(c.scored_interviews) ?? 0);
  const all = scored ?? weighted((c) => num(c.total_interviews) ?? 0);
  const counted = cards.reduce((n, c) => n + Math.max(num(c.scored_interviews) ?? 0, num(c.total_interviews) ?? 0), 0);
  return { score: all ?? 0, hasData: counted > 0 };
}

export type ReadinessState = 'loading' | 'error' | 'ready';

/** "error" when any part failed, else "loading" while any loads. */
export function overallState(parts: { isError: boolean; isLoading: boolean }[]): ReadinessState {
  if (parts.some((p) => p.isError)) return 'error';
  if (parts.some((p) => p.isLoading)) return 'loading';
  return 'ready';
}
