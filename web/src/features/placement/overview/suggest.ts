// "For you": one suggested step per part from the latest results, and which part is up next.
import { resumeMention } from '@/features/resume/names';
import type { Kind } from '../catalogue';
import { detailsHref } from '../links';
import { partWeights, type PartName } from '../readiness';

export interface ResumeInfo {
  id: string;
  fileName: unknown;
  score: number | null;
  updatedAt: number;
  /** The entry the résumé was made for, when any. */
  entryId: string | null;
}

export interface TopicInfo {
  id: string;
  name: string;
  entryId: string;
  entryName: string;
  kind: Kind | null;
  mastery: number;
  attempts: number;
  lastAttemptedAt: number | null;
}

export type InterviewKind = 'HR' | 'TECHNICAL' | 'CV' | 'OTHER';

export interface InterviewInfo {
  at: number;
  score: number | null;
  kind: InterviewKind;
}

export interface TargetInfo {
  kind: Kind;
  id: string;
  name: string;
  /** Résumé templates picked for the entry. */
  templates: number;
}

export interface RunningTest {
  topic: string;
  minutes: number;
  href: string;
}

export interface SuggestInput {
  resumes: ResumeInfo[];
  topics: TopicInfo[];
  /** The last interviews, any order. */
  interviews: InterviewInfo[];
  /** Pinned targets in company, role, exam order. */
  targets: TargetInfo[];
  running: RunningTest | null;
  interviewAverage: number | null;
  now: Date;
}

export interface Suggestion {
  part: PartName;
  rule: string;
  title: string;
  button: string;
  href: string;
  resumeId: string | null;
  topicId: string | null;
  topicAttempts: number | null;
}

export const partNames: Record<PartName, string> = { resume: 'Resume', practice: 'Preparation tests', interview: 'AI interview' };
export const catalogueHref = '/app/placement_preparation';
export const resumeHomeHref = '/app/resume';
export const interviewSetupHref = '/ai_interview';
const builderHref = (id: string) => `/new-resume-builder?id=${encodeURIComponent(id)}`;
const dayMs = 86_400_000;

const make = (part: PartName, rule: string, title: string, button: string, href: string, extra: Partial<Suggestion> = {}): Suggestion => ({
  part, rule, title, button, href, resumeId: null, topicId: null, topicAttempts: null, ...extra,
});

const localDay = (t: number | Date) => {
  const d = new Date(t);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
};

function resumeStep(i: SuggestInput): Suggestion {
  const list = i.resumes;
  if (!list.length) return make('resume', 'R1', 'Create your first resume.', 'Create resume', resumeHomeHref);
  const scored = list.filter((r) => r.score !== null && r.score > 0);
  const byNewest = [...list].sort((a, b) => b.updatedAt - a.updatedAt);
  if (!scored.length) {
    const r = byNewest[0];
    return make('resume', 'R0', `Fill in ${resumeMention(r.fileName)} with your own details to get a score.`, 'Fill in resume', builderHref(r.id), { resumeId: r.id });
  }
  const lowest = [...scored].sort((a, b) => (a.score as number) - (b.score as number) || b.updatedAt - a.updatedAt)[0];
  const s = Math.round(lowest.score as number);
  if (s < 45) return make('resume', 'R2', `Improve ${resumeMention(lowest.fileName)}. It scores ${s}.`, 'Improve resume', builderHref(lowest.id), { resumeId: lowest.id });
  let step: Suggestion;
  if (s < 65) {
    step = make('resume', 'R3', `Improve ${resumeMention(lowest.fileName)}: ${s} now, 65 makes it Strong.`, 'Improve resume', builderHref(lowest.id), { resumeId: lowest.id });
  } else {
    const best = [...scored].sort((a, b) => (b.score as number) - (a.score as number) || a.updatedAt - b.updatedAt)[0];
    const days = Math.floor((i.now.getTime() - best.updatedAt) / dayMs);
    step =
      days > 30
        ? make('resume', 'R4', `Refresh ${resumeMention(best.fileName)}. Last updated ${days} days ago.`, 'Open resume', builderHref(best.id), { resumeId: best.id })
        : make('resume', 'R5', 'All your resumes are Strong. Update them after each new project.', 'View resumes', resumeHomeHref);
  }
  const unlinked = i.targets.find((t) => t.templates > 0 && !list.some((r) => r.entryId === t.id));
  if (unlinked) {
    const title =
      unlinked.templates === 1
        ? `Make your resume for ${unlinked.name}. A template is picked for it.`
        : `Make your resume for ${unlinked.name}. ${unlinked.templates} templates are picked for it.`;
    return make('resume', 'R6', title, 'See templates', detailsHref(unlinked.id, { activeTab: 'resume' }));
  }
  return step;
}

/** Lowest mastery, then fewest attempts, then the name. */
const weakestFirst = (a: TopicInfo, b: TopicInfo) => a.mastery - b.mastery || a.attempts - b.attempts || a.name.localeCompare(b.name);
const topicHref = (t: TopicInfo) => detailsHref(t.entryId, { topic: t.id });

function topicStep(t: TopicInfo): Suggestion {
  const m = Math.round(t.mastery);
  const extra = { topicId: t.id, topicAttempts: t.attempts };
  return m < 45
    ? make('practice', 'P1', `Retake ${t.name} (${t.entryName}): your weakest topic, at ${m}%.`, 'Open topic', topicHref(t), extra)
    : make('practice', 'P2', `Lift ${t.name} (${t.entryName}) from ${m}% to Strong.`, 'Open topic', topicHref(t), extra);
}

function practiceStep(i: SuggestInput): Suggestion {
  if (i.running) return make('practice', 'P0', `Finish your ${i.running.topic} test. ${i.running.minutes} min left.`, 'Resume test', i.running.href);
  const today = localDay(i.now);
  const notToday = (t: TopicInfo) => t.lastAttemptedAt === null || localDay(t.lastAttemptedAt) !== today;
  const below = (t: TopicInfo) => Math.round(t.mastery) < 65;
  const pinned = new Set(i.targets.map((t) => t.id));
  const considered = pinned.size ? i.topics.filter((t) => pinned.has(t.entryId)) : i.topics;
  const weakest = considered.filter(notToday).sort(weakestFirst)[0];
  if (weakest && below(weakest)) return topicStep(weakest);
  const untried = i.targets.find((t) => !i.topics.some((x) => x.entryId === t.id));
  if (untried) return make('practice', 'P3', `Take your first ${untried.name} test.`, `Open ${untried.name} tests`, detailsHref(untried.id));
  if (pinned.size) {
    const anyWeakest = i.topics.filter(notToday).sort(weakestFirst)[0];
    if (anyWeakest && below(anyWeakest)) return topicStep(anyWeakest);
  }
  if (!i.topics.length) return make('practice', 'P4', 'Take your first preparation test.', 'Browse preparation tests', catalogueHref);
  const doneToday = i.topics.filter((t) => !notToday(t) && below(t)).sort(weakestFirst)[0];
  if (doneToday) {
    return make('practice', 'P6', `You worked on ${doneToday.name} today. Try a new topic next, then come back to it.`, 'Browse preparation tests', catalogueHref, {
      topicId: doneToday.id, topicAttempts: doneToday.attempts,
    });
  }
  return make('practice', 'P5', 'Every topic you have tried is Strong. Try a new one.', 'Browse preparation tests', catalogueHref);
}

const kindWords: Record<'HR' | 'TECHNICAL', string> = { HR: 'HR', TECHNICAL: 'Technical' };
const article = (word: string) => (word === 'HR' || /^[aeiou]/i.test(word) ? 'an' : 'a');

function interviewStep(i: SuggestInput): Suggestion {
  const button = 'Set up interview';
  const list = [...i.interviews].sort((a, b) => b.at - a.at);
  if (!list.length) return make('interview', 'I1', 'Try your first AI mock interview. Feedback comes right after.', button, interviewSetupHref);
  const newestScored = list.find((x) => x.score !== null);
  if (newestScored && Math.round(newestScored.score as number) < 45 && i.now.getTime() - newestScored.at < 48 * 3_600_000) {
    return make('interview', 'I2', `Read the feedback from your last interview (${Math.round(newestScored.score as number)}).`, 'See feedback', '/app/ai_interview_results');
  }
  const days = Math.floor((i.now.getTime() - list[0].at) / dayMs);
  if (days > 7) return make('interview', 'I3', `Your last interview was ${days} days ago. Keep it fresh.`, button, interviewSetupHref);
  const kinds = new Set(list.map((x) => x.kind));
  if (kinds.size === 1 && (kinds.has('HR') || kinds.has('TECHNICAL'))) {
    const only = kinds.has('HR') ? 'HR' : 'TECHNICAL';
    const other = kindWords[only === 'HR' ? 'TECHNICAL' : 'HR'];
    return make('interview', 'I4', `You've only tried ${kindWords[only]} interviews. Try ${article(other)} ${other} one: choose it on the next screen.`, button, interviewSetupHref);
  }
  const avg = i.interviewAverage === null ? '' : ` (${Math.round(i.interviewAverage)})`;
  return make('interview', 'I5', `Do another interview to lift your average${avg}.`, button, interviewSetupHref);
}

export interface Suggestions {
  resume: Suggestion;
  practice: Suggestion;
  interview: Suggestion;
}

export function suggest(i: SuggestInput): Suggestions {
  return { resume: resumeStep(i), practice: practiceStep(i), interview: interviewStep(i) };
}

const parts: PartName[] = ['resume', 'practice', 'interview'];

/** The part with the largest weighted gap below 65; ties and no gap go to practice's rules. */
export function upNextPart(scores: Record<PartName, number>, ticked: ReadonlySet<PartName> = new Set(), running = false): PartName {
  if (running) return 'practice';
  let best: PartName | null = null;
  let bestGap = 0;
  for (const p of parts) {
    if (ticked.has(p)) continue;
    const gap = partWeights[p] * Math.max(0, 65 - scores[p]);
    if (gap > bestGap) {
      best = p;
      bestGap = gap;
    }
  }
  return best ?? 'practice';
}

/** The suggestions with the part up next first, then résumé, practice, interview. */
export function orderedSuggestions(s: Suggestions, up: PartName): Suggestion[] {
  return [s[up], ...parts.filter((p) => p !== up).map((p) => s[p])];
}

/** "{part} · up next". */
export const upNextLabel = (part: PartName) => `${partNames[part]} · up next`;

/** Minutes shown for a running test: ceil(seconds / 60), at least 1. */
export const minutesLeft = (seconds: number) => Math.max(1, Math.ceil(seconds / 60));

/** The interview kind of a stored type name. */
export function interviewKindOf(v: unknown): InterviewKind {
  const s = String(v ?? '').trim().toUpperCase();
  if (s === 'HR') return 'HR';
  if (s === 'TECH' || s === 'TECHNICAL') return 'TECHNICAL';
  if (s.startsWith('CV') || s === 'HIRING') return 'CV';
  return 'OTHER';
}

