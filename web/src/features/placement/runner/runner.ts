// The preparation-test runner's own logic: the question list, the server-offset timer, the
// briefing lines and greeting texts, and the keys it keeps in storage.
import { isObject, num, text, webAddress, type Row } from '../records';
import { counted } from '@/lib/counted';
import { userStorage } from '@/lib/userStorage';
import { queueKey } from '../saveQueue';

export const runnerKey = (attemptId: string | number) => `pp_runner:${attemptId}`;
export const activeAttemptKey = (userId: string | number) => `pp_active_attempt:${userId}`;
export const codeLangKey = (questionId: string | number, attemptId: string | number) => `pp_code_lang:${questionId}:${attemptId}`;
export const codeKey = (attemptId: string | number) => `pp_runner_code:${attemptId}`;

/** Forgets the language chosen for every coding question of an attempt that has ended. */
export function forgetCodeLanguages(attemptId: string | number, storage: Pick<Storage, 'key' | 'length' | 'removeItem'> | null) {
  if (!storage) return;
  const end = `:${attemptId}`;
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const k = storage.key(i);
    if (k && k.startsWith('pp_code_lang:') && k.endsWith(end) && k.indexOf(':', 'pp_code_lang:'.length) === k.length - end.length) keys.push(k);
  }
  for (const k of keys) storage.removeItem(k);
}
export const attemptChannel = (attemptId: string | number) => `pp_attempt_${attemptId}`;

// ---- code typed in coding questions ----

export interface CodeDrafts {
  get(key: string): string | undefined;
  set(key: string, text: string): void;
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/**
 * Where the runner keeps an attempt's waiting answers and typed code: the user's own copies in
 * local storage ("pp_runner_queue:{attempt}:{user}", "pp_runner_code:{attempt}:{user}"), so closing
 * the window loses nothing and the next user never reads them. Copies an earlier version kept in
 * the tab's session storage under the bare keys are moved over the first time they are read.
 */
export function attemptStorage(userId: string | number, attemptId: string | number, local: Store | null, session: Store | null): Store | null {
  if (!local) return session;
  const owned = [queueKey(attemptId), codeKey(attemptId)];
  return userStorage(local, userId, owned, session ?? local);
}

/** Removes what the runner kept for an attempt that has ended. */
export function forgetAttempt(userId: string | number, attemptId: string | number, local: (Store & Pick<Storage, 'key' | 'length'>) | null, session: Store | null): void {
  const own = attemptStorage(userId, attemptId, local, session);
  try {
    for (const key of [queueKey(attemptId), codeKey(attemptId)]) {
      own?.removeItem(key);
      session?.removeItem(key);
    }
    local?.removeItem(runnerKey(attemptId));
    forgetCodeLanguages(attemptId, local);
  } catch {
    // nothing kept
  }
}

/**
 * The code of each coding question, per language ("{question}:{language}"), for one attempt:
 * kept in storage so a reload or a new window of the runner finds it, removed when the attempt
 * ends. Each write changes only its own entry of the stored copy, which every page of the attempt
 * shares. A full storage keeps the text for this visit only.
 */
export class AttemptCodes implements CodeDrafts {
  readonly #memory = new Map<string, string>();
  /** Entries storage could not take: this page's text wins. */
  readonly #unkept = new Set<string>();
  readonly #key: string;

  constructor(private readonly storage: Store | null, attemptId: string | number) {
    this.#key = codeKey(attemptId);
    for (const [k, v] of Object.entries(this.#stored() ?? {})) this.#memory.set(k, v);
  }

  #stored(): Record<string, string> | null {
    try {
      const kept: unknown = JSON.parse(this.storage?.getItem(this.#key) ?? 'null');
      if (!kept || typeof kept !== 'object' || Array.isArray(kept)) return null;
      return Object.fromEntries(Object.entries(kept).filter((e): e is [string, string] => typeof e[1] === 'string'));
    } catch {
      // an unreadable copy: start from the starter code
      return null;
    }
  }

  get(key: string): string | undefined {
    if (!this.#unkept.has(key)) {
      const kept = this.#stored()?.[key];
      if (kept !== undefined) this.#memory.set(key, kept);
    }
    return this.#memory.get(key);
  }

  set(key: string, text: string): void {
    this.#memory.set(key, text);
    try {
      this.storage?.setItem(this.#key, JSON.stringify({ ...this.#stored(), [key]: text }));
      this.#unkept.delete(key);
    } catch (e) {
      this.#unkept.add(key);
      console.warn('[Runner] code could not be kept for a reload:', e);
    }
  }

  clear(): void {
    this.#memory.clear();
    this.#unkept.clear();
    try {
      this.storage?.removeItem(this.#key);
    } catch {
      // nothing kept
    }
  }
}

// ---- time ----

/** A server time (ms number, seconds number, or date text) in ms; null when unreadable. */
export function timeMs(v: unknown): number | null {
  if (v === null || v === undefined || v === '') return null;
  const n = num(v);
  if (n !== null) return n < 1e11 ? n * 1000 : n;
  const t = Date.parse(String(v));
  return Number.isFinite(t) ? t : null;
}

/** Whole seconds left: ceil((deadline − (local clock + offset)) / 1000), never below 0. */
export function remainingSeconds(deadlineMs: number, offsetMs: number, nowMs: number): number {
  return Math.max(0, Math.ceil((deadlineMs - (nowMs + offsetMs)) / 1000));
}

/** The server's clock minus the local one at the moment of a reply. */
export const clockOffset = (serverNow: unknown, localNow: number): number => {
  const s = timeMs(serverNow);
  return s === null ? 0 : s - localNow;
};

const two = (n: number) => String(n).padStart(2, '0');

/** "mm:ss", or "h:mm:ss" from an hour on. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h ? `${h}:${two(m)}:${two(s % 60)}` : `${two(m)}:${two(s % 60)}`;
}

/** "{n} min" style words for notices: minutes and seconds. */
export function spokenTime(seconds: number): string {
  const m = Math.floor(seconds / 60);
  const s = seconds % 60;
  if (m && s) return `${m} min ${s} s`;
  if (m) return `${m} min`;
  return `${s} s`;
}

export type TimerMark = 'none' | 'under5' | 'under1' | 'up';

export function timerMark(seconds: number): TimerMark {
  if (seconds <= 0) return 'up';
  if (seconds <= 60) return 'under1';
  if (seconds <= 300) return 'under5';
  return 'none';
}

export const timerMarkText: Record<TimerMark, string> = { none: '', under5: 'under 5 min', under1: 'under 1 min', up: "Time's up · submitting…" };

/** The timer may be hidden only while more than five minutes are left. */
export const mayHideTimer = (seconds: number | null) => seconds !== null && seconds > 300;

// ---- the test ----

export interface McqOption {
  id: string;
  text: string;
  image: string | null;
}

export interface RunnerQuestion {
  /** "{pps_id}|{question id}" */
  key: string;
  sectionId: string;
  sectionTitle: string;
  /** `tq_id` of an MCQ, `id` of a coding problem. */
  id: string;
  kind: 'mcq' | 'coding';
  text: string;
  image: string | null;
  multiple: boolean;
  options: McqOption[];
  /** The coding problem's record, as the panels read it. */
  problem: Row | null;
}

export interface RunnerSection {
  id: string;
  title: string;
  source: string;
  questionIds: string[];
  minutes: number | null;
  negative: number | null;
}

export const questionKey = (sectionId: string, questionId: string) => `${sectionId}|${questionId}`;
export const attachmentOf = (attemptId: string | number, sectionId: string | number) => `${attemptId}-${sectionId}`;

export function readSections(rows: Row[]): RunnerSection[] {
  return rows
    .filter((s) => s.pps_id !== undefined && s.pps_id !== null)
    .map((s) => ({
      id: text(s.pps_id),
      title: text(s.title ?? s.pps_title) || 'Section',
      source: text(s.question_source).toUpperCase(),
      questionIds: (Array.isArray(s.questions) ? s.questions : []).map((q) => text(isObject(q) ? q.question_id ?? q.id : q)).filter(Boolean),
      minutes: num(s.pps_time ?? s.time ?? s.given_time),
      negative: num(s.negative_marks ?? s.pps_negative_marks ?? s.negative_marking),
    }));
}

/** A picture from the server: http(s) addresses only. */
function imageOf(blob: unknown): string | null {
  let v: unknown = blob;
  if (typeof v === 'string' && v !== 'null') {
    if (webAddress(v)) return webAddress(v);
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  if (isObject(v)) return webAddress(v.url ?? v.image ?? v.src ?? v.path);
  return null;
}

function mcqOf(section: RunnerSection, id: string, q: Row): RunnerQuestion {
  const options = (Array.isArray(q.options) ? q.options : []).filter(isObject).map((o, i) => ({
    id: text(o.tqo_id ?? o.id ?? o.option_id ?? i + 1),
    text: text(o.option ?? o.text ?? o.tqo_option ?? o.value),
    image: imageOf(o.blob),
  }));
  return {
    key: questionKey(section.id, id), sectionId: section.id, sectionTitle: section.title, id, kind: 'mcq',
    text: text(q.question), image: imageOf(q.blob), multiple: q.question_type === 'MULTIPLE_CHOICE', options, problem: null,
  };
}

/** Every question of every section in order; a question whose details are missing is dropped. */
export function buildQuestions(sections: RunnerSection[], theory: Row[], coding: Row[]): RunnerQuestion[] {
  const mcq = new Map(theory.map((q) => [text(q.tq_id), q]));
  const code = new Map(coding.map((q) => [text(q.id), q]));
  const out: RunnerQuestion[] = [];
  for (const s of sections) {
    for (const id of s.questionIds) {
      if (s.source === 'THEORY') {
        const q = mcq.get(id);
        if (q) out.push(mcqOf(s, id, q));
      } else {
        const q = code.get(id);
        if (q) out.push({ key: questionKey(s.id, id), sectionId: s.id, sectionTitle: s.title, id, kind: 'coding', text: text(q.name), image: null, multiple: false, options: [], problem: q });
      }
    }
  }
  return out;
}

// ---- briefing ----

export interface BriefingInput {
  questions: Pick<RunnerQuestion, 'kind' | 'multiple'>[];
  sections: Pick<RunnerSection, 'title' | 'questionIds' | 'minutes' | 'negative'>[];
  minutes: number;
  topic: string;
  fullScreen: boolean;
  narrow: boolean;
}

/** The rules of the briefing, in order. */
export function briefingRules(b: BriefingInput): string[] {
  const out = [
    b.minutes > 0
      ? 'The timer starts when you press Start test and keeps running if you leave.'
      : 'There is no time limit. Your answers save as you go, so you can leave and come back.',
  ];
  if (b.fullScreen) out.push('The test opens in full screen. If you leave it, you can go back or submit.');
  out.push('Jump to any question from the palette. Mark questions to check later; they still count if answered.');
  const neg = b.sections.length === 1 ? b.sections[0].negative : null;
  if (neg && neg > 0) out.push(`Each wrong answer costs ${counted(neg, 'mark')}; a blank one costs nothing.`);
  if (b.questions.some((q) => q.kind === 'mcq' && q.multiple)) out.push('Some questions have more than one right answer; they say “Select all that apply”.');
  if (b.topic) out.push(`This test counts toward your ${b.topic} mastery; only your latest score is kept.`);
  if (b.narrow && b.questions.some((q) => q.kind === 'coding')) out.push('Coding questions are easier on a laptop.');
  return out;
}

/** One line per section: questions, minutes and the cost of a wrong answer. */
export function sectionLine(s: BriefingInput['sections'][number]): string {
  let line = `${s.title} · ${counted(s.questionIds.length, 'question')}`;
  if (s.minutes && s.minutes > 0) line += ` · ${counted(s.minutes, 'minute')}`;
  if (s.negative && s.negative > 0) line += ` · −${s.negative} per wrong`;
  return line;
}

/** The greeting on resuming a running attempt. */
export function resumeGreeting(seconds: number | null, saved: number): string {
  if (seconds === null) return 'Welcome back. Your answers are saved.';
  const left = `Welcome back. ${spokenTime(seconds)} left.`;
  if (!saved) return `${left} No answers saved yet.`;
  return `${left} Your ${saved} saved ${saved === 1 ? 'answer is' : 'answers are'} here.`;
}

/** The server's own words for a failure: its text, or its `message`. */
export function serverText(e: unknown): string | null {
  const data = (e as { response?: { data?: unknown } } | null)?.response?.data;
  if (typeof data === 'string' && data.trim()) return data.trim();
  const m = data && typeof data === 'object' ? (data as { message?: unknown }).message : undefined;
  return typeof m === 'string' && m.trim() ? m.trim() : null;
}
