// The overview's figures from the server's replies: the engines' inputs, the running test, the
// learner's test progress and the continue-learning cards. The placement report reads the same ones.
import { linkedEntryOf, resumeRows } from '@/features/resume/records';
import { bandOf, type Band } from '../bands';
import { entryAccuracy, entryScore, kindOf, type Entry, type EntryStats, type Kind } from '../catalogue';
import { detailsHref, resultHref, runnerHref } from '../links';
import type { Targets, TriedTopic } from '../queries';
import { interviewPart, resumeScoreOf } from '../readiness';
import { isObject, num, rowsOf, text, type Row } from '../records';
import type { ActiveAttempt } from '../attempts/attempts';
import { timeMs } from '../runner/runner';
import { interviewKindOf, minutesLeft, type InterviewInfo, type ResumeInfo, type RunningTest, type TargetInfo, type TopicInfo } from './suggest';
import { counted } from '@/lib/counted';

const time = (v: unknown) => {
  const t = Date.parse(text(v));
  return Number.isFinite(t) ? t : 0;
};

export function resumesOf(body: unknown): ResumeInfo[] {
  return resumeRows(body).map((r) => ({
    id: text(r.id),
    fileName: r.file_name,
    score: resumeScoreOf(r),
    updatedAt: time(r.updated_at ?? r.created_at),
    entryId: text(linkedEntryOf(r)?.id) || null,
  }));
}

export const topicsOf = (topics: TriedTopic[]): TopicInfo[] =>
  topics.map((t) => ({
    id: text(t.topic_id),
    name: t.topic_name,
    entryId: t.company_id,
    entryName: t.company_name,
    kind: t.module,
    mastery: t.mastery,
    attempts: t.attempts,
    lastAttemptedAt: t.last_attempted_at,
  }));

export function interviewsOf(body: unknown): InterviewInfo[] {
  return rowsOf(body).map((r) => ({
    at: time(r.created_at),
    score: num(r.percentage),
    kind: interviewKindOf(r.ai_interview_type ?? r.type),
  }));
}

/** The cards' weighted average, null without interviews. */
export function interviewAverage(cards: unknown): number | null {
  const p = interviewPart(cards);
  return p.hasData ? Number(p.score) : null;
}

const targetOrder: Kind[] = ['COMPANY', 'ROLE', 'SUBJECT'];

/** How many résumé templates are picked for an entry, as its record says. */
function templateCount(e: Entry): number {
  const v = e.resume_templates ?? e.templates;
  if (Array.isArray(v)) return v.length;
  return num(e.resume_template_count ?? e.template_count) ?? 0;
}

export function targetsOf(t: Targets | undefined): TargetInfo[] {
  if (!t) return [];
  return targetOrder.flatMap((kind) => {
    const e = t[kind];
    return e ? [{ kind, id: text(e.com_id), name: text(e.com_name), templates: templateCount(e) }] : [];
  });
}

// ---- the running test ----

export interface AttemptMemory {
  placementId: string;
  prefix: string;
  topic: string;
  entryName: string;
  deadline: number | null;
  raw: Row;
}

export function readAttemptMemory(v: unknown): AttemptMemory | null {
  if (!isObject(v) || v.v !== 1 || !text(v.placement_id) || !text(v.attachmentPrefix)) return null;
  return {
    placementId: text(v.placement_id),
    prefix: text(v.attachmentPrefix),
    topic: text(v.topic_name) || text(v.company_name) || 'preparation',
    entryName: text(v.company_name),
    deadline: timeMs(v.deadline_at),
    raw: v,
  };
}

export type RunningState = { kind: 'running'; test: RunningTest; seconds: number } | { kind: 'ended'; topic: string; href: string } | { kind: 'gone' };

/** The remembered test against what the server knows of it. */
export function runningState(m: AttemptMemory, active: ActiveAttempt, nowMs: number): RunningState {
  const r = m.raw;
  if (active.attempt && active.attempt.id === m.prefix) {
    const server = timeMs(active.attempt.serverNow);
    const deadline = timeMs(active.attempt.deadline) ?? m.deadline;
    const seconds =
      active.attempt.remaining ?? (deadline !== null ? Math.max(0, Math.ceil((deadline - (server ?? nowMs)) / 1000)) : 0);
    const href = runnerHref({
      placementId: m.placementId, attemptId: m.prefix, ctaId: r.cta_id, roundType: r.round_type, topicId: r.topic_id,
      topicName: r.topic_name, entryId: r.com_id, entryName: r.company_name, kind: kindOf(r.module),
    });
    return { kind: 'running', seconds, test: { topic: m.topic, minutes: minutesLeft(seconds), href } };
  }
  if (active.ended && active.ended.id === m.prefix) {
    return { kind: 'ended', topic: m.topic, href: resultHref({ placementId: m.placementId, attemptId: m.prefix, ctaId: r.cta_id, roundType: r.round_type, topicId: r.topic_id }) };
  }
  return { kind: 'gone' };
}

export const runningLine = (s: RunningState) =>
  s.kind === 'running' ? `${s.test.topic} · ${s.test.minutes} min left` : s.kind === 'ended' ? `Time ran out on ${s.topic}` : '';

// ---- test progress ----

export interface TestProgress {
  tests: number;
  accuracy: number | null;
  bands: Record<Band, number>;
}

export function testProgress(rankings: unknown, userId: number, topics: TriedTopic[]): TestProgress {
  const b = isObject(rankings) ? rankings : {};
  const me = isObject(b.me) ? b.me : rowsOf(rankings).find((r) => userId > 0 && Number(r.user_id) === userId);
  const bands: Record<Band, number> = { strong: 0, okay: 0, weak: 0 };
  for (const t of topics) bands[bandOf(t.mastery)]++;
  return { tests: num(me?.total_test_taken) ?? 0, accuracy: num(me?.total_accuracy), bands };
}

// ---- continue learning ----

export interface LearningCard {
  id: string;
  entry: Entry;
  kind: Kind;
  name: string;
  typeName: string;
  difficulty: string;
  pinned: boolean;
  finished: boolean;
  taken: number;
  total: number;
  score: number | null;
  accuracy: number | null;
  lastTopic: string;
  lastPart: string;
  topicId: string;
  href: string;
}

export const takenLine = (c: LearningCard) => (c.taken > 0 ? `${c.taken} of ${counted(c.total, 'test')} taken` : 'No tests yet');

function cardOf(r: Row, finished: boolean, stats: Map<string, EntryStats>, pinned: string[], userId: number, campusId: unknown): LearningCard | null {
  const id = text(r.com_id ?? r.company_id);
  if (!id) return null;
  const kind = kindOf(r.com_module_type ?? r.module) ?? 'COMPANY';
  const s = stats.get(id);
  const topicId = text(r.topic_id ?? r.last_topic_id);
  const q = new URLSearchParams({ com_id: id, user_id: String(userId), c_id: text(campusId) });
  return {
    id,
    entry: { ...r, com_id: id } as Entry,
    kind,
    name: text(r.com_name ?? r.company_name),
    typeName: text(r.com_type_name ?? r.company_type_name),
    difficulty: text(r.com_difficulty),
    pinned: pinned.includes(id),
    finished,
    taken: num(s?.user_attempted_attachments ?? r.user_attempted_attachments) ?? 0,
    total: num(s?.total_attachments ?? r.total_attachments) ?? 0,
    score: s ? entryScore(s) : null,
    accuracy: s ? entryAccuracy(s) : null,
    lastTopic: text(r.topic_name ?? r.last_topic_name),
    lastPart: text(r.sub_category_name ?? r.crsc_name ?? r.round_name ?? r.cr_name),
    topicId,
    href: finished ? `/placement_preparation/report?${q}` : detailsHref(id, topicId ? { topic: topicId } : {}),
  };
}

/** Pinned targets first, in target order; the rest as the server listed them. */
export function learningCards(
  rows: Row[], finished: boolean, stats: Map<string, EntryStats>, pinned: string[], userId: number, campusId: unknown,
): LearningCard[] {
  const seen = new Set<string>();
  const cards = rows
    .map((r) => cardOf(r, finished, stats, pinned, userId, campusId))
    .filter((c): c is LearningCard => c !== null && !seen.has(c.id) && Boolean(seen.add(c.id)));
  const rank = (c: LearningCard) => (c.pinned ? pinned.indexOf(c.id) : pinned.length);
  return cards.map((c, i) => ({ c, i })).sort((a, b) => rank(a.c) - rank(b.c) || a.i - b.i).map((x) => x.c);
}

export const kindWords: Record<Kind, string> = { COMPANY: 'Company', ROLE: 'Role', SUBJECT: 'Exam' };

/** The server marks a pinned entry that is no longer offered. */
export const isGone = (e: unknown) => {
  const r = (e ?? {}) as Record<string, unknown>;
  return r.available === false || r.is_available === 0 || r.is_available === false;
};

export function unavailableText(gone: Kind[]): string | null {
  if (!gone.length) return null;
  if (gone.length === 1) return `Your target ${kindWords[gone[0]].toLowerCase()} isn’t available anymore. Choose another one.`;
  const names = gone.map((k) => kindWords[k].toLowerCase());
  return `Your target ${names.slice(0, -1).join(', ')} and ${names[names.length - 1]} aren’t available anymore. Choose others.`;
}

/** Name, type and kind hold the search text, ignoring case; a chosen kind filters. */
export function filterCards(cards: LearningCard[], search: string, kind: Kind | null): LearningCard[] {
  const s = search.trim().toLowerCase();
  return cards.filter((c) => (!kind || c.kind === kind) && (!s || [c.name, c.typeName, kindWords[c.kind]].some((x) => x.toLowerCase().includes(s))));
}

export function noMatchText(search: string, kind: Kind | null): string {
  const k = kind ? kindWords[kind].toLowerCase() : '';
  if (!search.trim()) return `No ${k} here yet.`;
  return `Nothing here matches "${search.trim()}"${kind ? ` in ${k}` : ''}.`;
}

/** "{n} new", "9+" above 9; null without new results. */
export function newResultsText(n: number): string | null {
  if (n <= 0) return null;
  return n > 9 ? '9+' : `${n} new`;
}

/** The first word of the user's name, at most 20 characters. */
export const firstNameOf = (name: unknown) => text(name).trim().split(/\s+/)[0]?.slice(0, 20) ?? '';

export function gaugeLine(started: number, band: Band | null, name: string): string {
  const n = name ? `, ${name}` : '';
  if (started < 3 || !band) return `Good start${n}.`;
  return band === 'strong' ? `In good shape${n}.` : band === 'okay' ? `Nice progress${n}.` : `Let's build this up${n}.`;
}

export const progressPlaceholder = 'Your first test fills this in: how many you have taken, how accurate you are and how each topic is going.';
