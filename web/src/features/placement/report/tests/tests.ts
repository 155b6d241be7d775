// The report's test figures: the server's rows read into plain shapes, and what the Tests tab
// works out from them (retakes, pace against accuracy, scores over time).
import { kindOf, type Kind } from '@/features/placement/catalogue';
import { num, recordOf, rowsOf, text } from '@/features/placement/records';
import { dayMonthYear, months } from '@/features/resume/names';
import type { TriedTopic } from '@/features/placement/queries';
import { dateOf } from '../format';
import { counted } from '@/lib/counted';

export type { Kind };

export interface MyScore {
  attachmentId: string;
  topicId: string;
  topicName: string;
  testName: string;
  companyName: string;
  module: Kind | null;
  percentage: number | null;
  accuracy: number | null;
  answered: number | null;
  durationSeconds: number | null;
  attemptedAt: string | null;
}

const textOrNull = (v: unknown) => (v === null || v === undefined || v === '' ? null : String(v));

/** One row per finished attempt. */
export function readMyScores(body: unknown): MyScore[] {
  return rowsOf(body).map((r) => ({
    attachmentId: text(r.attachment_id),
    topicId: text(r.topic_id),
    topicName: text(r.topic_name),
    testName: text(r.test_name),
    companyName: text(r.company_name),
    module: kindOf(r.module),
    percentage: num(r.percentage),
    accuracy: num(r.accuracy),
    answered: num(r.answered),
    durationSeconds: num(r.duration_seconds),
    attemptedAt: textOrNull(r.attempted_at),
  }));
}

export interface HistoryRow {
  attemptId: string;
  testName: string;
  title: string;
  topicName: string;
  companyName: string;
  module: Kind | null;
  percentage: number | null;
  accuracy: number | null;
  answered: number | null;
  startedAt: string | null;
  endedAt: string | null;
  givenMinutes: number | null;
  endReason: 'TIME_UP' | 'SUBMITTED' | null;
}

export function readHistoryPage(body: unknown): { rows: HistoryRow[]; total: number | null } {
  const rows = rowsOf(body).map((r) => {
    const reason = text(r.end_reason).toUpperCase();
    return {
      attemptId: text(r.attempt_id),
      testName: text(r.test_name),
      title: text(r.title),
      topicName: text(r.topic_name),
      companyName: text(r.company_name),
      module: kindOf(r.module),
      percentage: num(r.percentage),
      accuracy: num(r.accuracy),
      answered: num(r.answered),
      startedAt: textOrNull(r.started_at),
      endedAt: textOrNull(r.ended_at),
      givenMinutes: num(r.given_time),
      endReason: reason === 'TIME_UP' || reason === 'SUBMITTED' ? reason : null,
    } satisfies HistoryRow;
  });
  const outer = recordOf(body);
  const total = num((body as { total?: unknown } | null)?.total ?? outer?.total);
  return { rows, total };
}

export interface EntryAverage {
  companyId: string;
  name: string;
  module: Kind | null;
  average: number;
  testsTaken: number;
  testsOnOffer: number;
}

export function readEntryAverages(body: unknown): EntryAverage[] {
  return rowsOf(body)
    .map((r) => ({
      companyId: text(r.company_id),
      name: text(r.company_name).trim(),
      module: kindOf(r.module),
      average: num(r.average_percentage) ?? 0,
      testsTaken: num(r.total_attempts) ?? 0,
      testsOnOffer: num(r.total_tests) ?? 0,
    }))
    .filter((e) => e.name);
}

export interface SkillArea {
  skill: string;
  average: number;
  accuracy: number | null;
  tests: number;
}

const titleCase = (s: string) => s.replace(/\S+/g, (w) => w[0].toUpperCase() + w.slice(1));

/** Tags that differ only in case or spaces are one area; figures weighted by attempts; best first. */
export function skillAreas(body: unknown): SkillArea[] {
  const groups = new Map<string, { avg: [number, number]; acc: [number, number]; tests: number; n: number; plain: number; plainAcc: number[] }>();
  for (const r of rowsOf(body)) {
    const key = text(r.topic_tag).trim().replace(/\s+/g, ' ').toLowerCase();
    const average = num(r.average_percentage);
    if (!key || average === null) continue;
    const w = Math.max(0, num(r.total_attempts) ?? 0);
    const accuracy = num(r.average_accuracy);
    const g = groups.get(key) ?? { avg: [0, 0], acc: [0, 0], tests: 0, n: 0, plain: 0, plainAcc: [] };
    g.avg = [g.avg[0] + average * w, g.avg[1] + w];
    if (accuracy !== null) {
      g.acc = [g.acc[0] + accuracy * w, g.acc[1] + w];
      g.plainAcc.push(accuracy);
    }
    g.tests += w;
    g.n += 1;
    g.plain += average;
    groups.set(key, g);
  }
  const mean = (xs: number[]) => xs.reduce((a, b) => a + b, 0) / xs.length;
  return [...groups]
    .map(([key, g]) => ({
      skill: titleCase(key),
      // rows without attempts still count, evenly, rather than dividing by zero
      average: g.avg[1] > 0 ? g.avg[0] / g.avg[1] : g.plain / g.n,
      accuracy: g.acc[1] > 0 ? g.acc[0] / g.acc[1] : g.plainAcc.length ? mean(g.plainAcc) : null,
      tests: g.tests,
    }))
    .sort((a, b) => b.average - a.average || a.skill.localeCompare(b.skill));
}

export interface TypeAverage {
  type: string;
  module: Kind | null;
  average: number;
}

export function readTypeAverages(body: unknown): TypeAverage[] {
  return rowsOf(body)
    .map((r) => ({ type: text(r.com_type_name).trim(), module: kindOf(r.module), average: num(r.average_percentage) ?? 0 }))
    .filter((t) => t.type);
}

export interface CampusTopic {
  topicId: string;
  average: number;
  students: number;
}

export function readCampusTopics(body: unknown): CampusTopic[] {
  return rowsOf(body).flatMap((r) => {
    const average = num(r.average);
    const topicId = text(r.topic_id);
    return average === null || !topicId ? [] : [{ topicId, average, students: num(r.students) ?? 0 }];
  });
}

// ---- retakes ----

const timeOf = (s: MyScore) => dateOf(s.attemptedAt)?.getTime() ?? 0;
const testKey = (s: MyScore) => s.attachmentId || `${s.topicId}\u0000${s.testName}`;

/** Each test's attempts, oldest first. */
function byTest(scores: MyScore[]): MyScore[][] {
  const groups = new Map<string, MyScore[]>();
  for (const s of scores) groups.set(testKey(s), [...(groups.get(testKey(s)) ?? []), s]);
  return [...groups.values()].map((g) => [...g].sort((a, b) => timeOf(a) - timeOf(b)));
}

export interface RetakeGain {
  testName: string;
  topicName: string;
  companyName: string;
  attempts: number;
  first: number;
  latest: number;
  gain: number;
}

/** Tests with two or more scored attempts; biggest gain first. */
export function retakeGains(scores: MyScore[]): RetakeGain[] {
  return byTest(scores.filter((s) => s.percentage !== null))
    .filter((g) => g.length >= 2)
    .map((g) => {
      const first = g[0].percentage as number;
      const latest = g[g.length - 1].percentage as number;
      const last = g[g.length - 1];
      return { testName: last.testName, topicName: last.topicName, companyName: last.companyName, attempts: g.length, first, latest, gain: latest - first };
    })
    .sort((a, b) => b.gain - a.gain || b.attempts - a.attempts || a.testName.localeCompare(b.testName));
}

export type RetakeSort = 'gain' | 'drop' | 'attempts';
export const retakeSorts: { value: RetakeSort; label: string }[] = [
  { value: 'gain', label: 'Biggest gain' },
  { value: 'drop', label: 'Biggest drop' },
  { value: 'attempts', label: 'Most attempts' },
];

export function sortRetakes(rows: RetakeGain[], sort: RetakeSort): RetakeGain[] {
  const out = [...rows];
  if (sort === 'gain') out.sort((a, b) => b.gain - a.gain);
  else if (sort === 'drop') out.sort((a, b) => a.gain - b.gain);
  else out.sort((a, b) => b.attempts - a.attempts || b.gain - a.gain);
  return out;
}

export function retakeSummary(rows: RetakeGain[]): string {
  const improved = rows.filter((r) => Math.round(r.gain) > 0);
  const down = rows.filter((r) => Math.round(r.gain) < 0).length;
  const n = rows.length;
  let s: string;
  if (improved.length) {
    const g = Math.round(improved.reduce((a, r) => a + r.gain, 0) / improved.length);
    s = `Retakes raised ${improved.length} of your ${counted(n, 'retaken test')} by ${counted(g, 'point')} on average.`;
  } else {
    s = `You've retaken ${counted(n, 'test')}, with no gain yet.`;
  }
  if (down) s += ` ${down} went down: review the answers on the result page before trying again.`;
  return s;
}

// ---- speed and accuracy ----

export type SpeedGroup = 'quick-accurate' | 'accurate-slow' | 'quick-careless' | 'slow-unsure';

export interface SpeedRow {
  topicId: string;
  topicName: string;
  companyName: string;
  secondsPerQuestion: number;
  accuracy: number;
  tests: number;
  group: SpeedGroup;
}

/** Longer than three hours reads as a test left open, not time spent on it. */
export const longestCountedSeconds = 10_800;

/** Groups in the order they are listed: the ones needing most help first. */
export const speedGroups: { value: SpeedGroup; label: string; advice: string }[] = [
  { value: 'slow-unsure', label: 'Slow and unsure', advice: 'Go through the review of your last tests first, then retake them.' },
  { value: 'quick-careless', label: 'Quick but careless', advice: 'Slow down and check each answer.' },
  { value: 'accurate-slow', label: 'Accurate but slow', advice: 'Retake timed tests to build speed.' },
  { value: 'quick-accurate', label: 'Quick and accurate', advice: 'Keep these sharp with an occasional test.' },
];

function median(xs: number[]): number | null {
  if (!xs.length) return null;
  const s = [...xs].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

export function speedAndAccuracy(scores: MyScore[]): { rows: SpeedRow[]; usualPace: number | null } {
  const counted = scores.filter(
    (s) => s.durationSeconds !== null && s.durationSeconds > 0 && s.durationSeconds <= longestCountedSeconds && (s.answered ?? 0) >= 1 && s.accuracy !== null,
  );
  const latest = byTest(counted).map((g) => g[g.length - 1]);
  const topics = new Map<string, MyScore[]>();
  for (const s of latest) topics.set(s.topicId || s.topicName, [...(topics.get(s.topicId || s.topicName) ?? []), s]);
  const raw = [...topics].map(([topicId, g]) => {
    const seconds = g.reduce((a, s) => a + (s.durationSeconds as number), 0);
    const answered = g.reduce((a, s) => a + (s.answered as number), 0);
    return {
      topicId,
      topicName: g[0].topicName,
      companyName: g[0].companyName,
      secondsPerQuestion: seconds / answered,
      accuracy: g.reduce((a, s) => a + (s.accuracy as number), 0) / g.length,
      tests: g.length,
    };
  });
  const usualPace = median(raw.map((r) => r.secondsPerQuestion));
  const rows = raw
    .map((r) => {
      const accurate = Math.round(r.accuracy) >= 65;
      const fast = usualPace !== null && r.secondsPerQuestion <= usualPace;
      const group: SpeedGroup = accurate ? (fast ? 'quick-accurate' : 'accurate-slow') : fast ? 'quick-careless' : 'slow-unsure';
      return { ...r, group };
    })
    .sort((a, b) => b.secondsPerQuestion - a.secondsPerQuestion);
  return { rows, usualPace };
}

export type SpeedSort = 'slowest' | 'fastest' | 'least-accurate' | 'most-accurate';
export const speedSorts: { value: SpeedSort; label: string }[] = [
  { value: 'slowest', label: 'Slowest first' },
  { value: 'fastest', label: 'Fastest first' },
  { value: 'least-accurate', label: 'Least accurate first' },
  { value: 'most-accurate', label: 'Most accurate first' },
];

export function sortSpeed(rows: SpeedRow[], sort: SpeedSort): SpeedRow[] {
  const by: Record<SpeedSort, (a: SpeedRow, b: SpeedRow) => number> = {
    slowest: (a, b) => b.secondsPerQuestion - a.secondsPerQuestion,
    fastest: (a, b) => a.secondsPerQuestion - b.secondsPerQuestion,
    'least-accurate': (a, b) => a.accuracy - b.accuracy,
    'most-accurate': (a, b) => b.accuracy - a.accuracy,
  };
  return [...rows].sort(by[sort]);
}

// ---- score over time ----

export type BucketMode = 'daily' | 'weekly' | 'monthly';

export interface Bucket {
  label: string;
  start: Date;
  /** The bucket's last millisecond. */
  end: Date;
  value: number | null;
  tests: number;
  attempts: number;
}

const dayMs = 86_400_000;

/** Daily under 30 days since the oldest attempt, weekly under 84, else monthly. */
export function bucketModeFor(scores: MyScore[], now: Date): BucketMode {
  const times = scores.map((s) => dateOf(s.attemptedAt)?.getTime()).filter((t): t is number => t !== undefined);
  if (!times.length) return 'daily';
  const age = Math.floor((now.getTime() - Math.min(...times)) / dayMs);
  if (age < 30) return 'daily';
  if (age < 84) return 'weekly';
  return 'monthly';
}

export const bucketCounts: Record<BucketMode, number> = { daily: 30, weekly: 12, monthly: 12 };
export const bucketSpans: Record<BucketMode, string> = { daily: '30 days', weekly: '12 weeks', monthly: '12 months' };

function startOf(mode: BucketMode, d: Date): Date {
  if (mode === 'monthly') return new Date(d.getFullYear(), d.getMonth(), 1);
  const day = new Date(d.getFullYear(), d.getMonth(), d.getDate());
  if (mode === 'weekly') day.setDate(day.getDate() - ((day.getDay() + 6) % 7));
  return day;
}

function shift(mode: BucketMode, d: Date, by: number): Date {
  if (mode === 'monthly') return new Date(d.getFullYear(), d.getMonth() + by, 1);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + by * (mode === 'weekly' ? 7 : 1));
}

function labelOf(mode: BucketMode, start: Date): string {
  if (mode === 'monthly') return `${months[start.getMonth()]} ${start.getFullYear()}`;
  return mode === 'weekly' ? `Week of ${dayMonthYear(start)}` : dayMonthYear(start);
}

/** The last 30 days, 12 weeks (from Monday) or 12 months up to now, in local time. */
export function scoreBuckets(scores: MyScore[], mode: BucketMode, now: Date): Bucket[] {
  const dated = scores
    .map((s) => ({ s, t: dateOf(s.attemptedAt)?.getTime() }))
    .filter((x): x is { s: MyScore; t: number } => x.t !== undefined)
    .sort((a, b) => a.t - b.t);
  const count = bucketCounts[mode];
  const last = startOf(mode, now);
  const out: Bucket[] = [];
  for (let i = count - 1; i >= 0; i--) {
    const start = shift(mode, last, -i);
    const end = new Date(shift(mode, start, 1).getTime() - 1);
    const latest = new Map<string, number>();
    let attempts = 0;
    for (const { s, t } of dated) {
      if (t > end.getTime()) break;
      if (t >= start.getTime()) attempts += 1;
      if (s.percentage !== null) latest.set(testKey(s), s.percentage);
    }
    const values = [...latest.values()];
    out.push({
      label: labelOf(mode, start),
      start,
      end,
      value: values.length ? values.reduce((a, b) => a + b, 0) / values.length : null,
      tests: values.length,
      attempts,
    });
  }
  return out;
}

/** Points that carry a label: all when few have a value, else those with attempts when few, and the last. */
export function labelledPoints(buckets: Bucket[]): number[] {
  const valued = buckets.flatMap((b, i) => (b.value !== null ? [i] : []));
  if (valued.length <= 12) return valued;
  const active = valued.filter((i) => buckets[i].attempts > 0);
  const picked = active.length <= 12 ? active : [];
  const lastIndex = valued[valued.length - 1];
  return picked.includes(lastIndex) ? picked : [...picked, lastIndex];
}

export function scoreOverTimeSummary(buckets: Bucket[], mode: BucketMode): string {
  const attempts = buckets.reduce((a, b) => a + b.attempts, 0);
  const valued = buckets.filter((b) => b.value !== null);
  let s = `Over the last ${bucketSpans[mode]} you finished ${counted(attempts, 'test attempt')}.`;
  if (!valued.length) return s;
  const first = valued[0];
  const lastValue = Math.round(valued[valued.length - 1].value as number);
  const firstValue = Math.round(first.value as number);
  const d = lastValue - firstValue;
  s += ` Your test average is ${lastValue}`;
  if (d === 0) return `${s}, level with ${first.label}.`;
  return `${s}, ${d > 0 ? 'up' : 'down'} ${counted(Math.abs(d), 'point')} from ${firstValue} (${first.label}).`;
}

// ---- the tab's summary and cards ----

/** A tried topic (GET /company/dashboard/weak_topics?threshold=101). */
export type TopicScore = TriedTopic;

export type AreaFilter = Kind | null;

/** "SUBJECT" and "EXAM" both open the exams. */
export const areaOf = (v: unknown): AreaFilter => kindOf(v);
export const areaChoices: { value: string; label: string }[] = [
  { value: 'ALL', label: 'All' },
  { value: 'COMPANY', label: 'Companies' },
  { value: 'ROLE', label: 'Roles' },
  { value: 'SUBJECT', label: 'Exams' },
];

export const inArea = <T extends { module: Kind | null }>(rows: T[], area: AreaFilter) => (area ? rows.filter((r) => r.module === area) : rows);

/** The latest scored attempt of each test. */
export function latestScores(scores: MyScore[]): MyScore[] {
  return byTest(scores.filter((s) => s.percentage !== null)).map((g) => g[g.length - 1]);
}

export interface TestTotals {
  average: number | null;
  tests: number;
  /** Right answers of those answered, over the latest attempts. */
  accuracy: number | null;
  strongTopics: number;
  topics: number;
}

export function testTotals(scores: MyScore[], topics: TopicScore[]): TestTotals {
  const latest = latestScores(scores);
  const withAccuracy = latest.filter((s) => s.accuracy !== null);
  const answered = withAccuracy.reduce((a, s) => a + Math.max(0, s.answered ?? 0), 0);
  const accuracy = !withAccuracy.length
    ? null
    : answered > 0
      ? withAccuracy.reduce((a, s) => a + (s.accuracy as number) * Math.max(0, s.answered ?? 0), 0) / answered
      : withAccuracy.reduce((a, s) => a + (s.accuracy as number), 0) / withAccuracy.length;
  return {
    average: latest.length ? latest.reduce((a, s) => a + (s.percentage as number), 0) / latest.length : null,
    tests: latest.length,
    accuracy,
    strongTopics: topics.filter((t) => Math.round(t.mastery) >= 65).length,
    topics: topics.length,
  };
}

export function testSummary(totals: TestTotals, topics: TopicScore[]): string {
  if (totals.average === null) return "You haven't finished a test yet. Take one from the Overview and this report fills in.";
  let s = `Your test average is ${Math.round(totals.average)} across ${counted(totals.tests, 'test')}.`;
  const sorted = [...topics].sort((a, b) => b.mastery - a.mastery || a.topic_name.localeCompare(b.topic_name));
  const best = sorted[0];
  const weakest = sorted[sorted.length - 1];
  if (best && Math.round(best.mastery) >= 65) s += ` You're strongest in ${best.topic_name} (${Math.round(best.mastery)}).`;
  if (sorted.length >= 2 && Math.round(weakest.mastery) < 65) s += ` Work on ${weakest.topic_name} (${Math.round(weakest.mastery)}) next.`;
  return s;
}

// ---- by company, role and exam ----

export type EntrySort = 'best' | 'weakest' | 'tests' | 'name';
export const entrySorts: { value: EntrySort; label: string }[] = [
  { value: 'best', label: 'Best first' },
  { value: 'weakest', label: 'Weakest first' },
  { value: 'tests', label: 'Most tests taken' },
  { value: 'name', label: 'A to Z' },
];

export function sortEntries(rows: EntryAverage[], sort: EntrySort, search = ''): EntryAverage[] {
  const q = search.trim().toLowerCase();
  const byName = (a: EntryAverage, b: EntryAverage) => a.name.localeCompare(b.name);
  const by: Record<EntrySort, (a: EntryAverage, b: EntryAverage) => number> = {
    best: (a, b) => b.average - a.average || byName(a, b),
    weakest: (a, b) => a.average - b.average || byName(a, b),
    tests: (a, b) => b.testsTaken - a.testsTaken || b.average - a.average,
    name: byName,
  };
  return rows.filter((r) => !q || r.name.toLowerCase().includes(q)).sort(by[sort]);
}

export function entrySummary(rows: EntryAverage[]): string | null {
  if (!rows.length) return null;
  const sorted = sortEntries(rows, 'best');
  const strong = rows.filter((r) => Math.round(r.average) >= 65).length;
  const best = sorted[0];
  const low = sorted[sorted.length - 1];
  return `${strong} of ${rows.length} at Strong. Best: ${best.name} (${Math.round(best.average)}); lowest: ${low.name} (${Math.round(low.average)}).`;
}

// ---- topic map and the campus ----

export interface MapTopic extends TopicScore {
  /** Mastery less the campus average; null unless more than one campus student took it. */
  vsCampus: number | null;
}

export interface MapEntry {
  id: string;
  name: string;
  module: Kind | null;
  mastery: number;
  tests: number;
  topics: MapTopic[];
}

const areaOrder: (Kind | null)[] = ['COMPANY', 'ROLE', 'SUBJECT', null];

export type MapSort = 'weakest' | 'strongest' | 'tests';
export const mapSorts: { value: MapSort; label: string }[] = [
  { value: 'weakest', label: 'Weakest first' },
  { value: 'strongest', label: 'Strongest first' },
  { value: 'tests', label: 'Most tests' },
];

const campusOf = (campus: CampusTopic[]) => new Map(campus.filter((c) => c.students > 1).map((c) => [c.topicId, c.average]));

/** Entries grouped by area (companies, roles, exams), each with its attempts-weighted mastery. */
export function topicMap(topics: TopicScore[], campus: CampusTopic[], sort: MapSort): { area: Kind | null; entries: MapEntry[] }[] {
  const avg = campusOf(campus);
  const entries = new Map<string, MapEntry>();
  for (const t of topics) {
    const id = `${t.module ?? ''}:${t.company_id || t.company_name}`;
    const e = entries.get(id) ?? { id, name: t.company_name, module: t.module, mastery: 0, tests: 0, topics: [] };
    const c = avg.get(text(t.topic_id));
    e.topics.push({ ...t, vsCampus: c === undefined ? null : t.mastery - c });
    entries.set(id, e);
  }
  for (const e of entries.values()) {
    const w = e.topics.reduce((a, t) => a + Math.max(0, t.attempts), 0);
    e.tests = w;
    e.mastery = w > 0 ? e.topics.reduce((a, t) => a + t.mastery * Math.max(0, t.attempts), 0) / w : e.topics.reduce((a, t) => a + t.mastery, 0) / e.topics.length;
    e.topics.sort((a, b) => a.mastery - b.mastery || a.topic_name.localeCompare(b.topic_name));
  }
  const by: Record<MapSort, (a: MapEntry, b: MapEntry) => number> = {
    weakest: (a, b) => a.mastery - b.mastery || a.name.localeCompare(b.name),
    strongest: (a, b) => b.mastery - a.mastery || a.name.localeCompare(b.name),
    tests: (a, b) => b.tests - a.tests || a.mastery - b.mastery,
  };
  return areaOrder
    .map((area) => ({ area, entries: [...entries.values()].filter((e) => e.module === area).sort(by[sort]) }))
    .filter((g) => g.entries.length);
}

/** "+{d} vs campus", "{d} vs campus" or "Level with campus". */
export function vsCampusText(d: number | null): string | null {
  if (d === null) return null;
  const r = Math.round(d);
  return r === 0 ? 'Level with campus' : `${r > 0 ? '+' : ''}${r} vs campus`;
}

export interface CampusComparison {
  lead: { topic: string; diff: number }[];
  trail: { topic: string; diff: number }[];
}

/** The two largest leads and trails over topics more than one campus student has an average on. */
export function campusComparison(topics: TopicScore[], campus: CampusTopic[]): CampusComparison {
  const avg = campusOf(campus);
  const diffs = topics.flatMap((t) => {
    const c = avg.get(text(t.topic_id));
    return c === undefined ? [] : [{ topic: t.topic_name, diff: Math.round(t.mastery - c) }];
  });
  return {
    lead: diffs.filter((d) => d.diff > 0).sort((a, b) => b.diff - a.diff || a.topic.localeCompare(b.topic)).slice(0, 2),
    trail: diffs.filter((d) => d.diff < 0).sort((a, b) => a.diff - b.diff || a.topic.localeCompare(b.topic)).slice(0, 2),
  };
}

// ---- targets ----

/** What a pinned target's line advises. */
export function targetAdvice(taken: number, onOffer: number, topics: TopicScore[]): string {
  if (taken <= 0) return 'Take your first test here.';
  const weakest = [...topics].sort((a, b) => a.mastery - b.mastery || a.topic_name.localeCompare(b.topic_name))[0];
  if (weakest && Math.round(weakest.mastery) < 65) return `Work on ${weakest.topic_name}`;
  return taken < onOffer ? 'Every topic you tried is Strong. Try the rest.' : 'Every test taken, and every topic Strong.';
}
