// The report's interview figures: kinds of round, the weighted score, the trend, question types,
// skills and the recent interviews, read from the interview dashboard's replies.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { readInsights, readJsonField } from '@/features/interview/resultFields';
import { dayMonthYear, months } from '@/features/resume/names';
import { interviewAverage } from '../../overview/figures';
import { isObject, num, rowsOf, text, type Row } from '../../records';
import { dateOf } from '../format';
import { counted } from '@/lib/counted';

export type InterviewRound = 'HR' | 'TECHNICAL' | 'CV' | 'COMPANY' | 'NONE';

/** In the order the report lists them. */
export const interviewRounds: readonly InterviewRound[] = ['HR', 'TECHNICAL', 'CV', 'COMPANY', 'NONE'];

export const interviewRoundNames: Record<InterviewRound, string> = {
  HR: 'HR',
  TECHNICAL: 'Technical',
  CV: 'Hiring (CV-based)',
  COMPANY: 'Placement',
  NONE: 'Not recorded',
};

/** The round a stored kind names; "TECH" is the technical round, placement rounds are COMPANY. */
export function roundOf(raw: unknown): InterviewRound {
  const s = text(raw).trim().toUpperCase();
  if (s === 'HR') return 'HR';
  if (s === 'TECH' || s === 'TECHNICAL') return 'TECHNICAL';
  if (s === 'CV' || s.startsWith('CV') || s === 'HIRING' || s === 'RESUME') return 'CV';
  if (s === 'COMPANY' || s === 'PLACEMENT') return 'COMPANY';
  return 'NONE';
}

const roundField = (r: Row, ...keys: string[]) => {
  for (const k of keys) {
    const round = roundOf(r[k]);
    if (round !== 'NONE') return round;
  }
  return 'NONE';
};

// ---- cards and the score ----

export interface InterviewCard {
  round: InterviewRound;
  average: number | null;
  scored: number;
  total: number;
}

/** One card per round present, in round order; rows naming the same round are merged. */
export function readInterviewCards(body: unknown): InterviewCard[] {
  const merged = new Map<InterviewRound, { sum: number; weight: number; scored: number; total: number }>();
  for (const r of rowsOf(body)) {
    const round = roundField(r, 'module_type', 'ai_interview_module_type', 'round', 'type', 'ai_interview_type');
    const scored = Math.max(0, num(r.scored_interviews) ?? 0);
    const total = Math.max(scored, num(r.total_interviews) ?? 0);
    const p = num(r.total_percentage);
    const m = merged.get(round) ?? { sum: 0, weight: 0, scored: 0, total: 0 };
    const w = scored || total;
    if (p !== null && w > 0) {
      m.sum += p * w;
      m.weight += w;
    }
    m.scored += scored;
    m.total += total;
    merged.set(round, m);
  }
  return interviewRounds.flatMap((round) => {
    const m = merged.get(round);
    return m ? [{ round, average: m.weight > 0 ? m.sum / m.weight : null, scored: m.scored, total: m.total }] : [];
  });
}

/** The cards' averages weighted by scored interviews, else by all; null without interviews. */
export function interviewScore(cards: InterviewCard[]): number | null {
  return interviewAverage(cards.map((c) => ({ total_percentage: c.average, scored_interviews: c.scored, total_interviews: c.total })));
}

// ---- timeline, skills, recent ----

export interface TimelinePoint {
  createdAt: string;
  percentage: number | null;
  round: InterviewRound;
  type: string;
}

export function readTimeline(body: unknown): TimelinePoint[] {
  return rowsOf(body).flatMap((r) => {
    const at = dateOf(r.created_at);
    if (!at) return [];
    return [{ createdAt: at.toISOString(), percentage: num(r.percentage), round: roundField(r, 'module_type', 'ai_interview_module_type'), type: text(r.type ?? r.ai_interview_type) }];
  });
}

export interface SkillScore {
  skill: string;
  average: number;
  interviews: number;
}

export function readInterviewSkills(body: unknown): { skills: SkillScore[]; unlabelled: number } {
  const inner = isObject(body) && isObject(body.data) ? body.data : body;
  const list = isObject(inner) ? inner.skills : inner;
  // skills carry the question types' names; one stored under two spellings becomes one row
  const by = new Map<string, { sum: number; weight: number; interviews: number }>();
  for (const s of (Array.isArray(list) ? list : []).filter(isObject)) {
    const raw = text(s.skill).trim();
    const average = num(s.average);
    if (!raw || average === null) continue;
    const interviews = num(s.interviews) ?? 0;
    const skill = questionTypeName(raw);
    const g = by.get(skill) ?? { sum: 0, weight: 0, interviews: 0 };
    const w = interviews > 0 ? interviews : 1;
    g.sum += average * w;
    g.weight += w;
    g.interviews += interviews;
    by.set(skill, g);
  }
  const skills = [...by]
    .map(([skill, g]) => ({ skill, average: g.sum / g.weight, interviews: g.interviews }))
    .sort((a, b) => b.average - a.average || a.skill.localeCompare(b.skill));
  return { skills, unlabelled: isObject(inner) ? (num(inner.unlabelled) ?? 0) : 0 };
}

const knownTypes: Record<string, string> = {
  communication: 'Communication',
  verbal: 'Verbal',
  clarity: 'Clarity',
  behavioural: 'Behavioural',
  adaptability: 'Adaptability',
  // older interviews were stored with this spelling
  adaptiblity: 'Adaptability',
  confidence: 'Confidence',
  company: 'Placement round',
  placement: 'Placement round',
};

/** How a question type is shown: the known names, other names capitalised, blanks "Other". */
export function questionTypeName(raw: unknown): string {
  const s = text(raw).trim();
  if (!s) return 'Other';
  return knownTypes[s.toLowerCase()] ?? s.charAt(0).toUpperCase() + s.slice(1);
}

export interface TypeScore {
  type: string;
  average: number | null;
  scored: number;
  interviews: number;
}

/** Interviews by question type (placement rounds as one), best average first. */
export function questionTypeScores(points: TimelinePoint[]): TypeScore[] {
  const by = new Map<string, { sum: number; scored: number; interviews: number }>();
  for (const p of points) {
    const type = p.round === 'COMPANY' ? 'Placement round' : questionTypeName(p.type);
    const g = by.get(type) ?? { sum: 0, scored: 0, interviews: 0 };
    g.interviews++;
    if (p.percentage !== null) {
      g.sum += p.percentage;
      g.scored++;
    }
    by.set(type, g);
  }
  return [...by.entries()]
    .map(([type, g]) => ({ type, average: g.scored ? g.sum / g.scored : null, scored: g.scored, interviews: g.interviews }))
    .sort((a, b) => (b.average ?? -1) - (a.average ?? -1) || a.type.localeCompare(b.type));
}

export interface RecentInterview {
  id: string;
  createdAt: string | null;
  percentage: number | null;
  round: InterviewRound;
  type: string;
  advice: string;
}

/** The overall feedback of a stored review: its summary when it has one, else its first line. */
export function adviceOf(review: unknown): string {
  const v = readJsonField(review);
  if (typeof v === 'string') return v.trim();
  const insights = readInsights(v).filter((i) => i.text.trim());
  const summary = insights.find((i) => /overall/i.test(i.topic)) ?? insights[0];
  return summary ? summary.text.trim() : '';
}

export function readRecentInterviews(body: unknown): RecentInterview[] {
  return rowsOf(body).flatMap((r) => {
    const id = text(r.id ?? r.ai_result_id).trim();
    if (!id) return [];
    const at = dateOf(r.created_at);
    return [{
      id,
      createdAt: at ? at.toISOString() : null,
      percentage: num(r.percentage),
      round: roundField(r, 'ai_interview_module_type', 'ai_interview_type', 'module_type'),
      type: text(r.ai_interview_type ?? r.type),
      advice: adviceOf(r.overall_review),
    }];
  });
}

export type RecentSort = 'newest' | 'highest' | 'lowest';
export const recentSorts: { value: RecentSort; label: string }[] = [
  { value: 'newest', label: 'Newest first' },
  { value: 'highest', label: 'Highest score' },
  { value: 'lowest', label: 'Lowest score' },
];

const timeOf = (iso: string | null) => (iso ? Date.parse(iso) : 0);

/** Sorted copy; unscored interviews last in both score orders, ties newest first. */
export function sortRecent(rows: RecentInterview[], sort: RecentSort): RecentInterview[] {
  const newest = (a: RecentInterview, b: RecentInterview) => timeOf(b.createdAt) - timeOf(a.createdAt);
  if (sort === 'newest') return [...rows].sort(newest);
  const dir = sort === 'highest' ? -1 : 1;
  return [...rows].sort((a, b) => {
    if (a.percentage === null || b.percentage === null) return (a.percentage === null ? 1 : 0) - (b.percentage === null ? 1 : 0) || newest(a, b);
    return dir * (a.percentage - b.percentage) || newest(a, b);
  });
}

export const interviewResultHref = (id: string) => `/ai_interview/result?id=${encodeURIComponent(id)}`;

// ---- periods and the trend ----

export type InterviewRange = '30' | '90' | '365' | 'all';
export const interviewRanges: { value: InterviewRange; label: string }[] = [
  { value: '30', label: '30 days' },
  { value: '90', label: '3 months' },
  { value: '365', label: '12 months' },
  { value: 'all', label: 'All time' },
];
export const defaultRange: InterviewRange = '365';
export const readRange = (v: unknown): InterviewRange => (interviewRanges.some((r) => r.value === v) ? (v as InterviewRange) : defaultRange);
export const readRound = (v: unknown): InterviewRound | null => (interviewRounds.includes(v as InterviewRound) ? (v as InterviewRound) : null);

const dayMs = 86_400_000;
const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
const startOfWeek = (d: Date) => {
  const day = startOfDay(d);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() - ((day.getDay() + 6) % 7));
};
const startOfMonth = (d: Date) => new Date(d.getFullYear(), d.getMonth(), 1);
export const yyyymm = (d: Date) => `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}`;
const monthLabel = (d: Date) => `${months[d.getMonth()]} ${d.getFullYear()}`;

/** The first moment a period covers; null for all time. */
export const rangeStart = (range: InterviewRange, now: Date): Date | null =>
  range === 'all' ? null : new Date(now.getTime() - Number(range) * dayMs);

/** The month the dashboard is asked from: the period's first month (all time: the earliest there is). */
export const rangeMonth = (range: InterviewRange, now: Date) => {
  const start = rangeStart(range, now);
  return start ? yyyymm(start) : '200001';
};

export type TrendMode = 'daily' | 'weekly' | 'monthly';
export const trendModeNames: Record<TrendMode, string> = { daily: 'Daily', weekly: 'Weekly', monthly: 'Monthly' };

/** By day up to 31 days, by week up to 120, else by month. */
export const trendModeFor = (spanDays: number): TrendMode => (spanDays <= 31 ? 'daily' : spanDays <= 120 ? 'weekly' : 'monthly');

/** Daily up to 90 days, weekly up to 730, monthly above 31. */
export const trendChoices = (spanDays: number): TrendMode[] =>
  (['daily', 'weekly', 'monthly'] as const).filter((m) => (m === 'daily' ? spanDays <= 90 : m === 'weekly' ? spanDays <= 730 : spanDays > 31));

/** Where the trend starts: the period's start, or for all time the oldest interview (today without any). */
export function trendStart(points: TimelinePoint[], range: InterviewRange, now: Date): Date {
  const start = rangeStart(range, now);
  if (start) return start;
  const oldest = Math.min(...points.map((p) => Date.parse(p.createdAt)));
  return Number.isFinite(oldest) && oldest < now.getTime() ? new Date(oldest) : now;
}

/** Whole days the trend covers (at least 1). */
export const spanDays = (from: Date, now: Date) => Math.max(1, Math.ceil((now.getTime() - from.getTime()) / dayMs));

export interface TrendBucket {
  period: string;
  start: Date;
  end: Date;
  average: number | null;
  scored: number;
}

/** Buckets from the one holding `from` to the one holding `now`, each with its scored interviews' average. */
export function interviewTrend(points: TimelinePoint[], mode: TrendMode, from: Date, now: Date): TrendBucket[] {
  const first = mode === 'daily' ? startOfDay(from) : mode === 'weekly' ? startOfWeek(from) : startOfMonth(from);
  const next = (d: Date) =>
    mode === 'daily' ? new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1)
      : mode === 'weekly' ? new Date(d.getFullYear(), d.getMonth(), d.getDate() + 7)
        : new Date(d.getFullYear(), d.getMonth() + 1, 1);
  const label = (d: Date) => (mode === 'daily' ? dayMonthYear(d) : mode === 'weekly' ? `Week of ${dayMonthYear(d)}` : monthLabel(d));
  const buckets: TrendBucket[] = [];
  for (let start = first; start.getTime() <= now.getTime(); start = next(start)) {
    const end = next(start);
    const inside = points.filter((p) => {
      const t = Date.parse(p.createdAt);
      return p.percentage !== null && t >= start.getTime() && t < end.getTime() && t >= from.getTime();
    });
    const sum = inside.reduce((s, p) => s + (p.percentage ?? 0), 0);
    buckets.push({ period: label(start), start, end, average: inside.length ? sum / inside.length : null, scored: inside.length });
  }
  return buckets;
}

/** The last `months` calendar months up to this one, oldest first. */
export function interviewsByMonth(points: TimelinePoint[], now: Date, months: number): { period: string; average: number | null; scored: number }[] {
  const from = new Date(now.getFullYear(), now.getMonth() - Math.max(1, months) + 1, 1);
  return interviewTrend(points, 'monthly', from, now).map(({ period, average, scored }) => ({ period, average, scored }));
}

/** The points of a period and round (null: every round). */
export function pointsIn(points: TimelinePoint[], range: InterviewRange, round: InterviewRound | null, now: Date): TimelinePoint[] {
  const start = rangeStart(range, now);
  return points.filter((p) => (!round || p.round === round) && (!start || Date.parse(p.createdAt) >= start.getTime()));
}

// ---- the summary ----

/** This month's scored average against last month's; null unless both months have one. */
export function monthChange(points: TimelinePoint[], now: Date): number | null {
  const [previous, current] = interviewsByMonth(points, now, 2);
  if (!previous?.scored || !current?.scored || previous.average === null || current.average === null) return null;
  return Math.round(current.average) - Math.round(previous.average);
}

export const noInterviewText = "You haven't had a scored AI interview yet. Take one and your results show here.";

export function interviewSummary(cards: InterviewCard[], points: TimelinePoint[], now: Date): string {
  const score = interviewScore(cards);
  const scored = cards.reduce((n, c) => n + c.scored, 0);
  if (score === null || scored === 0) return noInterviewText;
  let s = `Your interview score is ${Math.round(score)} over ${counted(scored, 'scored interview')}.`;
  const change = monthChange(points, now);
  if (change !== null) {
    s += change === 0 ? " That's level with last month." : ` That's ${change > 0 ? 'up' : 'down'} ${counted(Math.abs(change), 'point')} on last month.`;
  }
  const ranked = cards
    .filter((c) => c.scored > 0 && c.average !== null)
    .map((c) => ({ c, i: interviewRounds.indexOf(c.round) }))
    .sort((a, b) => (b.c.average ?? 0) - (a.c.average ?? 0) || a.i - b.i)
    .map((x) => x.c);
  if (ranked.length >= 2) {
    const best = ranked[0];
    const worst = ranked[ranked.length - 1];
    s += ` Best at ${interviewRoundNames[best.round]} (${Math.round(best.average ?? 0)}), weakest at ${interviewRoundNames[worst.round]} (${Math.round(worst.average ?? 0)}).`;
  }
  const unfinished = cards.reduce((n, c) => n + Math.max(0, c.total - c.scored), 0);
  if (unfinished > 0) s += ` ${counted(unfinished, 'unfinished interview')} ${unfinished === 1 ? "isn't" : "aren't"} counted.`;
  return s;
}

// ---- server calls ----

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

export async function fetchInterviewTimeline(month: string, c?: AxiosInstance): Promise<TimelinePoint[]> {
  const res = await client(c).get(apiUrl('GET /aiinterview/dash/timeline'), { params: { date: month } });
  return readTimeline(res.data);
}

export async function fetchInterviewSkills(month: string, c?: AxiosInstance): Promise<{ skills: SkillScore[]; unlabelled: number }> {
  const res = await client(c).get(apiUrl('GET /aiinterview/dash/skills'), { params: { date: month } });
  return readInterviewSkills(res.data);
}

export async function fetchRecentScored(c?: AxiosInstance): Promise<RecentInterview[]> {
  const res = await client(c).get(apiUrl('GET /aiinterview/dash/recent_interviews'), { params: { limit: 50, scored: true, lean: true } });
  return readRecentInterviews(res.data);
}

/** Query keys of the interview replies, shared by the tab and the workbook. */
export const interviewReportKeys = {
  timeline: (u: number, month: string) => ['placement', 'report', 'interview-timeline', u || null, month] as const,
  skills: (u: number, month: string) => ['placement', 'report', 'interview-skills', u || null, month] as const,
  recent: (u: number) => ['placement', 'report', 'interview-recent', u || null] as const,
};
