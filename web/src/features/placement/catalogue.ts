// The preparation catalogue's records: kinds, salaries, entry scores, rounds, tests and results.
import { bandLabels, bandOf, notStarted, pointsToStrong } from './bands';
import { num, text, type Row } from './records';
import { counted } from '@/lib/counted';

/** What the server calls a catalogue entry's module; SUBJECT is shown as an exam. */
export type Kind = 'COMPANY' | 'ROLE' | 'SUBJECT';
export const kinds: Kind[] = ['COMPANY', 'ROLE', 'SUBJECT'];

export const kindNames: Record<Kind, { tab: string; one: string; many: string; subtitle: string }> = {
  COMPANY: { tab: 'Companies', one: 'company', many: 'companies', subtitle: 'Company test patterns' },
  ROLE: { tab: 'Roles', one: 'role', many: 'roles', subtitle: 'Role-based tests' },
  SUBJECT: { tab: 'Exams', one: 'exam', many: 'exams', subtitle: 'Topic tests by exam' },
};

export function kindOf(v: unknown): Kind | null {
  const k = text(v).toUpperCase();
  if (k === 'EXAM') return 'SUBJECT';
  return (kinds as string[]).includes(k) ? (k as Kind) : null;
}

/** The module name of the dashboard endpoints ("EXAM" there). */
export const dashboardModule = (kind: Kind) => (kind === 'SUBJECT' ? 'EXAM' : kind);

export interface Entry extends Row {
  com_id: number | string;
  com_name?: unknown;
  com_module_type?: unknown;
  com_type_id?: unknown;
  com_difficulty?: unknown;
  com_min_salary?: unknown;
  com_max_salary?: unknown;
  com_created_at?: unknown;
}

const lakh = (v: unknown) => {
  const n = num(v);
  return n !== null && n > 0 ? n : null;
};

/** "₹{min} LPA", "₹{min}–{max} LPA", "₹{min}+ LPA", "Up to ₹{max} LPA"; null without either. */
export function salaryText(min: unknown, max: unknown): string | null {
  const lo = lakh(min);
  const hi = lakh(max);
  if (lo !== null && hi !== null) return lo >= hi ? `₹${lo} LPA` : `₹${lo}–${hi} LPA`;
  if (lo !== null) return `₹${lo}+ LPA`;
  if (hi !== null) return `Up to ₹${hi} LPA`;
  return null;
}

export const salaryFilters = [
  { value: '0-5', label: '0-5 LPA', min: 0, max: 5 },
  { value: '5-10', label: '5-10 LPA', min: 5, max: 10 },
  { value: '10-15', label: '10-15 LPA', min: 10, max: 15 },
  { value: '15-20', label: '15-20 LPA', min: 15, max: 20 },
  { value: '20', label: '20 LPA and above', min: 20, max: null },
] as const;

export const sortChoices = [
  { value: 'newest', label: 'Newest', key: 'com_created_at' },
  { value: 'tests', label: 'Most tests', key: 'tests' },
  { value: 'name', label: 'Name (A–Z)', key: 'com_name' },
] as const;

export const difficulties = ['Easy', 'Medium', 'Hard'] as const;

/** Statistics of one entry from POST /company/my_test/stats. */
export interface EntryStats extends Row {
  total_attachments?: unknown;
  user_attempted_attachments?: unknown;
  total_percentage?: unknown;
  test_accuracy?: unknown;
  test_accuracy_count?: unknown;
  total_accuracy?: unknown;
  accuracy_count?: unknown;
}

/** Latest scores added up over every test of the entry (untaken ones as 0), at most 100. */
export function entryScore(s: EntryStats | null | undefined): number | null {
  const total = num(s?.total_attachments) ?? 0;
  const taken = num(s?.user_attempted_attachments) ?? 0;
  if (total <= 0 || taken <= 0) return null;
  return Math.min(100, (num(s?.total_percentage) ?? 0) / total);
}

export function entryAccuracy(s: EntryStats | null | undefined): number | null {
  const testCount = num(s?.test_accuracy_count);
  if (testCount !== null && testCount > 0) return (num(s?.test_accuracy) ?? 0) / testCount;
  const total = num(s?.total_accuracy);
  const count = num(s?.accuracy_count) || num(s?.user_attempted_attachments);
  if (total === null || !count || count <= 0) return null;
  return total / count;
}

/** Tests taken and on offer: "{k} of {n} taken". */
export function takenText(s: EntryStats | null | undefined): string {
  return `${num(s?.user_attempted_attachments) ?? 0} of ${num(s?.total_attachments) ?? 0} taken`;
}

/** "Strong", "Okay", "Needs work", or "Not started" without a score. */
export const bandLabel = (score: number | null) => (score === null ? notStarted : bandLabels[bandOf(score)]);

/** "Strong" once there, else "{n} point(s) to Strong". */
export function pointsToStrongText(score: number): string {
  const n = pointsToStrong(score);
  return n === 0 ? bandLabels.strong : `${counted(n, 'point')} to Strong`;
}

/** Per-entry rows keyed by entry id: a list with `company_id`/`com_id`, or an object keyed by id. */
export function byEntryId<T extends Row = Row>(body: unknown): Map<string, T> {
  const out = new Map<string, T>();
  const data = (body as { data?: unknown } | null)?.data ?? body;
  if (Array.isArray(data)) {
    for (const r of data) {
      const id = r && typeof r === 'object' ? ((r as Row).company_id ?? (r as Row).com_id) : undefined;
      if (id !== undefined && id !== null) out.set(String(id), r as T);
    }
  } else if (data && typeof data === 'object') {
    for (const [id, r] of Object.entries(data as Row)) if (r && typeof r === 'object') out.set(id, r as T);
  }
  return out;
}

// ---- Rounds, topics and tests ----

export type RoundType = 'MCQ' | 'CODING' | 'INTERVIEW';

export interface SubCategory {
  crsc_id: number | string;
  crsc_company_round_id?: unknown;
  crsc_sub_category_name?: unknown;
  crsc_desc?: unknown;
  crsc_questions?: unknown;
  crsc_total_time?: unknown;
  crsc_difficulty?: unknown;
}

export interface Round {
  id: string;
  name: string;
  type: RoundType;
  record: Row;
  subCategories: SubCategory[];
}

export function roundTypeOf(v: unknown): RoundType {
  const t = text(v).toUpperCase();
  return t === 'CODING' || t === 'INTERVIEW' ? t : 'MCQ';
}

/** Rows of GET /company/rounds (one per round and sub-category) as rounds, in their linked order. */
export function groupRounds(rows: Row[]): Round[] {
  const byId = new Map<string, Round>();
  for (const r of rows) {
    if (r.cr_id === undefined || r.cr_id === null) continue;
    const id = String(r.cr_id);
    let round = byId.get(id);
    if (!round) {
      round = {
        id,
        name: text(r.cr_name ?? r.cr_round_name),
        type: roundTypeOf(r.cr_round_type ?? r.cr_type),
        record: r,
        subCategories: [],
      };
      byId.set(id, round);
    }
    const subs = Array.isArray(r.sub_categories) ? (r.sub_categories as Row[]) : r.crsc_id !== undefined && r.crsc_id !== null ? [r] : [];
    for (const s of subs) {
      if (s.crsc_id === undefined || s.crsc_id === null) continue;
      if (!round.subCategories.some((x) => String(x.crsc_id) === String(s.crsc_id))) round.subCategories.push(s as unknown as SubCategory);
    }
  }
  return linkedOrder([...byId.values()], (r) => r.record.cr_prev_round_id, (r) => r.record.cr_next_round_id, (r) => r.id);
}

/**
 * Follows the links from the item without a previous one; items the chain does not reach (broken
 * or circular links) follow in their original order, so nothing is lost.
 */
export function linkedOrder<T>(items: T[], prev: (t: T) => unknown, next: (t: T) => unknown, id: (t: T) => string): T[] {
  const byId = new Map(items.map((t) => [id(t), t]));
  const present = (v: unknown) => v !== null && v !== undefined && v !== '' && v !== 0 && byId.has(String(v));
  const start = items.find((t) => !present(prev(t)));
  const out: T[] = [];
  const seen = new Set<string>();
  for (let t = start; t && !seen.has(id(t)); t = present(next(t)) ? byId.get(String(next(t))) : undefined) {
    seen.add(id(t));
    out.push(t);
  }
  for (const t of items) if (!seen.has(id(t))) out.push(t);
  return out;
}

/** Minutes a round takes: its sub-categories' times added up. */
export const roundMinutes = (r: Round) => r.subCategories.reduce((sum, s) => sum + (num(s.crsc_total_time) ?? 0), 0);

/** A test's name as shown. */
export const testName = (t: Row) => text(t.title ?? t.placement_name ?? t.p_title ?? t.cta_tag_name ?? t.name).trim();

/** The entry's full test: a test named "fulltest" once spaces are gone and letters are small. */
export const isFullTest = (name: unknown) => text(name).replace(/\s+/g, '').toLowerCase() === 'fulltest';

/** A test's time limit in minutes, or null without one. */
export function testMinutes(t: Row): number | null {
  const m = num(t.given_time ?? t.cta_total_time ?? t.total_time);
  return m !== null && m > 0 ? m : null;
}

export interface TestResult extends Row {
  ctaa_topic_attachment_id?: unknown;
  ctaa_percentage?: unknown;
  ctaa_accuracy?: unknown;
}

const when = (r: Row) => {
  const t = Date.parse(text(r.ctaa_created_at ?? r.created_at ?? r.ctaa_updated_at));
  return Number.isFinite(t) ? t : -Infinity;
};

/** Only the latest result of each test counts: by time, then by the record's id. */
export function latestPerTest(rows: Row[]): Map<string, TestResult> {
  const out = new Map<string, TestResult>();
  for (const r of rows) {
    const id = r.ctaa_topic_attachment_id;
    if (id === undefined || id === null) continue;
    const key = String(id);
    const old = out.get(key);
    if (!old || when(r) > when(old) || (when(r) === when(old) && (num(r.ctaa_id) ?? 0) >= (num(old.ctaa_id) ?? 0))) out.set(key, r);
  }
  return out;
}

/** The average of the latest scores of a topic's taken tests; null when none is taken. */
export function topicMastery(testIds: string[], latest: Map<string, TestResult>): number | null {
  const scores = testIds.map((id) => num(latest.get(id)?.ctaa_percentage)).filter((p): p is number => p !== null);
  return scores.length ? scores.reduce((a, b) => a + b, 0) / scores.length : null;
}
