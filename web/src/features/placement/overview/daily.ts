// The daily plan ("pp_plan:{user}:{yyyy-mm-dd}") and the readiness history ("pp_readiness_snap:{user}").
import { dayMonthYear } from '@/features/resume/names';
import type { PartName } from '../readiness';
import { localDate } from './store';
import { orderedSuggestions, type Suggestion, type Suggestions, type TopicInfo } from './suggest';

export const planKey = (userId: number | string, now: Date) => `pp_plan:${userId}:${localDate(now)}`;

export interface PlanItem extends Suggestion {
  done: boolean;
  /** "auto" when it ticked itself off. */
  doneBy?: 'auto' | 'user';
  /** When the learner last unticked it. */
  undoneAt?: number;
}

export interface Plan {
  generatedAt: number;
  targetId: string | null;
  items: PlanItem[];
}

/** What happened since the plan was made: the newest résumé update, the topics and the newest interview. */
export interface Activity {
  resumeUpdatedAt: number | null;
  topics: TopicInfo[];
  interviewAt: number | null;
}

export const targetIdOf = (ids: string[]) => (ids.length ? ids.join('|') : null);

export function makePlan(s: Suggestions, up: PartName, targetId: string | null, now: number): Plan {
  return { generatedAt: now, targetId, items: orderedSuggestions(s, up).map((x) => ({ ...x, done: false })) };
}

/** A stored plan, or null when it cannot be read. */
export function readPlan(v: unknown): Plan | null {
  if (!v || typeof v !== 'object') return null;
  const p = v as Partial<Plan>;
  if (typeof p.generatedAt !== 'number' || !Array.isArray(p.items) || p.items.length !== 3) return null;
  if (!p.items.every((i) => i && typeof i === 'object' && typeof i.part === 'string' && typeof i.title === 'string')) return null;
  return { generatedAt: p.generatedAt, targetId: typeof p.targetId === 'string' ? p.targetId : null, items: p.items };
}

const sameStep = (a: Suggestion, b: Suggestion) => a.rule === b.rule && (a.topicId ?? null) === (b.topicId ?? null) && (a.resumeId ?? null) === (b.resumeId ?? null);

function happened(item: PlanItem, since: number, a: Activity): boolean {
  if (item.part === 'resume') return a.resumeUpdatedAt !== null && a.resumeUpdatedAt > since;
  if (item.part === 'interview') return a.interviewAt !== null && a.interviewAt > since;
  const topics = item.topicId ? a.topics.filter((t) => t.id === item.topicId) : a.topics;
  return topics.some(
    (t) => (item.topicId && item.topicAttempts !== null && t.attempts > item.topicAttempts) || (t.lastAttemptedAt !== null && t.lastAttemptedAt > since),
  );
}

/** The stored plan brought up to date: current texts, a target change and automatic ticks. */
export function refreshPlan(plan: Plan, s: Suggestions, targetId: string | null, a: Activity): Plan {
  const targetsChanged = plan.targetId !== targetId;
  const items = plan.items.map((item) => {
    const now = s[item.part];
    let next: PlanItem = item;
    if (sameStep(item, now)) next = { ...item, title: now.title, button: now.button, href: now.href };
    else if (targetsChanged && item.part === 'practice' && !item.done) next = { ...now, done: false };
    if (!next.done && happened(next, Math.max(plan.generatedAt, next.undoneAt ?? 0), a)) next = { ...next, done: true, doneBy: 'auto' };
    return next;
  });
  return { ...plan, targetId, items };
}

export function setDone(plan: Plan, index: number, done: boolean, now: number): Plan {
  return {
    ...plan,
    items: plan.items.map((item, i) =>
      i !== index ? item : done ? { ...item, done: true, doneBy: 'user' } : { ...item, done: false, doneBy: undefined, undoneAt: now },
    ),
  };
}

const withoutStop = (title: string) => title.replace(/\.$/, '');
export const doneCount = (plan: Plan) => plan.items.filter((i) => i.done).length;

export const tickText = (title: string, done: boolean, k: number) =>
  `${done ? 'Marked done' : 'Marked not done'}: ${withoutStop(title)}. ${k} of 3 done.`;

const comma = (name: string) => (name ? `, ${name}` : '');
export const allDoneText = (name: string) => `All done${comma(name)}!`;
export const allDoneAnnouncement = (name: string) => `All three steps done. Nice work${comma(name)}.`;

// ---- readiness history ----

export const snapshotKey = (userId: number | string) => `pp_readiness_snap:${userId}`;
export interface Snapshot {
  date: string;
  value: number;
}

const keep = 14;

export function readSnapshots(v: unknown): Snapshot[] {
  if (!Array.isArray(v)) return [];
  return v.filter(
    (s): s is Snapshot => Boolean(s) && typeof s.date === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(s.date) && typeof s.value === 'number' && Number.isFinite(s.value),
  );
}

/** Today's value added once, the last 14 days kept. */
export function addSnapshot(list: Snapshot[], now: Date, value: number): Snapshot[] {
  const today = localDate(now);
  if (list.some((s) => s.date === today)) return list;
  return [...list, { date: today, value }].sort((a, b) => a.date.localeCompare(b.date)).slice(-keep);
}

const dateOf = (s: string) => {
  const [y, m, d] = s.split('-').map(Number);
  return new Date(y, m - 1, d);
};
const daysBetween = (a: Date, b: Date) => Math.round((Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) / 86_400_000);

export interface Change {
  change: number;
  since: Snapshot;
}

/** Against the newest entry at least 7 days old, else the oldest at least 1 day old. */
export function readinessChange(list: Snapshot[], current: number, now: Date): Change | null {
  const aged = list.map((s) => ({ s, age: daysBetween(dateOf(s.date), now) })).filter((x) => x.age >= 1);
  const week = aged.filter((x) => x.age >= 7).sort((a, b) => a.age - b.age)[0];
  const base = week ?? aged.sort((a, b) => b.age - a.age)[0];
  if (!base) return null;
  const change = current - base.s.value;
  return Math.abs(change) < 1 ? null : { change, since: base.s };
}

/** "+{change} since {d Mon}" or "{change} since {d Mon}". */
export function changeBadge(c: Change): string {
  const n = Math.round(c.change * 10) / 10;
  const day = dayMonthYear(dateOf(c.since.date)).replace(/ \d{4}$/, '');
  return `${n > 0 ? '+' : ''}${n} since ${day}`;
}
