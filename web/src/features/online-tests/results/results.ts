// Results of an attempt as the server reports them: the attempt's header and its questions with
// the learner's choices, the score, the attempts' labels and the report's file name.
import dayjs from 'dayjs';
import { answerIds, cleanAnswerText } from '../answers';
import { decodeBase64Text, pictureList, type QuestionType } from '../questions';
import { dateMs, flag, isObject, num, text, type TestRow } from '../testData';
import { decodeTestText } from '../text';

export interface ResultOption {
  id: string;
  text: string;
  pictures: string[];
  isAnswer: boolean;
  chosen: boolean;
}

export interface ResultQuestion {
  id: string;
  type: QuestionType;
  text: string;
  pictures: string[];
  /** The expected text of a blank. */
  answer: string;
  /** What the learner typed (blank) or the answer text the server kept. */
  given: string;
  /** The server's judgement; null when it sent none. */
  serverCorrect: boolean | null;
  options: ResultOption[];
}

export interface AttemptResult {
  attemptId: string;
  testId: string;
  completed: boolean;
  evaluated: boolean;
  obtained: number;
  total: number;
  updatedAt: string;
  startedAt: string;
  studentName: string;
  title: string;
  passingPercentage: number;
  /** null when the details do not say. */
  declared: boolean | null;
  questions: ResultQuestion[];
}

function optionOf(raw: unknown): ResultOption | null {
  if (!isObject(raw)) return null;
  const o = isObject(raw.Option) ? raw.Option : {};
  const id = text(o.oto_id);
  if (!id) return null;
  return {
    id,
    text: decodeTestText(decodeBase64Text(o.oto_option)),
    pictures: pictureList(o.oto_blob),
    isAnswer: flag(o.oto_is_answer),
    chosen: flag(raw.is_user_attempted),
  };
}

function questionOf(raw: unknown): ResultQuestion | null {
  if (!isObject(raw)) return null;
  const q = isObject(raw.Question) ? raw.Question : {};
  const id = text(q.otq_id);
  if (!id) return null;
  const options = (Array.isArray(raw.Options) ? raw.Options : []).map(optionOf).filter((o): o is ResultOption => o !== null);
  const given = typeof raw.user_attempt_text === 'string' ? raw.user_attempt_text : '';
  const type = text(q.otq_question_type);
  // An answer kept only as option ids still marks the chosen options.
  if (type !== 'BLANK' && given && !options.some((o) => o.chosen)) {
    const ids = new Set(answerIds(given).map(String));
    for (const o of options) o.chosen = ids.has(o.id);
  }
  return {
    id,
    type,
    text: decodeTestText(decodeBase64Text(q.otq_question)),
    pictures: pictureList(q.otq_blob),
    answer: text(q.otq_answer),
    given,
    serverCorrect: typeof raw.correct === 'boolean' ? raw.correct : null,
    options,
  };
}

/** The attempt of a GET /test/v2/attempt/details/ reply ({attempt}); null when it holds none. */
export function attemptResultOf(reply: unknown): AttemptResult | null {
  const body = isObject(reply) && isObject(reply.data) && !('attempt' in reply) ? reply.data : reply;
  const attempt = isObject(body) ? body.attempt : undefined;
  if (!isObject(attempt)) return null;
  const overview = isObject(attempt.TestAttemptOverview) ? attempt.TestAttemptOverview : null;
  if (!overview) return null;
  const details = isObject(attempt.TestAttemptDetails) ? attempt.TestAttemptDetails : {};
  const test = isObject(details.TestDetails) ? details.TestDetails : {};
  const name = [text(attempt.UserFirstName), text(attempt.UserLastName)].filter((s) => s.trim() !== '').join(' ');
  return {
    attemptId: text(overview.ta_id),
    testId: text(overview.ta_test_id) || text(test.ot_id),
    completed: flag(overview.ta_is_completed),
    evaluated: flag(overview.ta_is_evaluated),
    obtained: num(overview.ta_obtained_marks),
    total: overview.ta_total_marks === null || overview.ta_total_marks === undefined ? num(test.ot_total_marks) : num(overview.ta_total_marks),
    updatedAt: text(overview.ta_updated_at),
    startedAt: text(overview.ta_started_at),
    studentName: name,
    title: decodeTestText(text(test.ot_title)),
    passingPercentage: num(test.ot_passing_percentage),
    declared: 'ot_result_declared' in test ? flag(test.ot_result_declared) : null,
    questions: (Array.isArray(details.Questions) ? details.Questions : []).map(questionOf).filter((q): q is ResultQuestion => q !== null),
  };
}

export type ResultState = 'no-data' | 'not-declared' | 'not-submitted' | 'evaluating' | 'ready';

export const resultStateText: Record<Exclude<ResultState, 'ready'>, string> = {
  'no-data': 'No result data found.',
  'not-declared': 'Results are not declared yet',
  'not-submitted': 'This attempt has not been submitted yet.',
  evaluating: 'Result evaluation is in progress. Your results will appear once the evaluation process is completed.',
};

/** What the view shows for an attempt; `declared` is the test's flag when the details lack one. */
export function resultState(result: AttemptResult | null, declared: boolean): ResultState {
  if (!result) return 'no-data';
  if (!(result.declared ?? declared)) return 'not-declared';
  if (!result.completed) return 'not-submitted';
  if (!result.evaluated) return 'evaluating';
  return 'ready';
}

/** Details are asked for again while this holds. */
export const awaitsEvaluation = (r: AttemptResult | null): boolean => Boolean(r && r.completed && !r.evaluated);

export const resultPollMs = 10_000;
export const resultPollLimit = 30;

// ---- per question

export function isAttempted(q: ResultQuestion): boolean {
  if (q.type === 'BLANK') return cleanAnswerText(q.given) !== '';
  return q.options.some((o) => o.chosen);
}

/**
 * Whether the answer was right. `judge` "server" trusts the server's flag alone (absent is
 * wrong); "page" uses it when it is a boolean and otherwise compares the answer itself. The
 * page's own judgement is only shown, never sent.
 */
export function isCorrect(q: ResultQuestion, judge: 'server' | 'page'): boolean {
  if (q.serverCorrect !== null) return q.serverCorrect;
  if (judge === 'server' || !isAttempted(q)) return false;
  if (q.type === 'BLANK') return q.given.trim().toLowerCase() === q.answer.trim().toLowerCase();
  const chosen = q.options.filter((o) => o.chosen);
  if (q.type === 'SINGLE_CHOICE') return chosen.some((o) => o.isAnswer);
  const answers = q.options.filter((o) => o.isAnswer);
  return answers.length > 0 && chosen.length === answers.length && chosen.every((o) => o.isAnswer);
}

export type Verdict = 'correct' | 'wrong' | 'unattempted';

export function verdictOf(q: ResultQuestion, judge: 'server' | 'page'): Verdict {
  if (!isAttempted(q)) return 'unattempted';
  return isCorrect(q, judge) ? 'correct' : 'wrong';
}

export const verdictWord: Record<Verdict, string> = { correct: 'Correct', wrong: 'Wrong', unattempted: 'Not Attempted' };

/** The learner's answer as text: chosen option texts joined by ", ", the typed text, or "N/A". */
export function givenAnswerText(q: ResultQuestion): string {
  if (q.type === 'BLANK') return q.given.trim() || 'N/A';
  const chosen = q.options.filter((o) => o.chosen).map((o) => o.text);
  return chosen.length ? chosen.join(', ') : 'N/A';
}

export function correctAnswerText(q: ResultQuestion): string {
  if (q.type === 'BLANK') return q.answer.trim() || 'N/A';
  const right = q.options.filter((o) => o.isAnswer).map((o) => o.text);
  return right.length ? right.join(', ') : 'N/A';
}

export type AnswerFilter = 'all' | 'incorrect' | 'correct' | 'unattempted';

export function filterQuestions(verdicts: readonly Verdict[], filter: AnswerFilter): number[] {
  const keep: Record<AnswerFilter, (v: Verdict) => boolean> = {
    all: () => true,
    incorrect: (v) => v === 'wrong',
    correct: (v) => v === 'correct',
    unattempted: (v) => v === 'unattempted',
  };
  return verdicts.flatMap((v, i) => (keep[filter](v) ? [i] : []));
}

// ---- score

export interface Score {
  /** Thousandths of a percent; null without total marks. */
  thousandths: number | null;
  passed: boolean | null;
  /** "77.7", or "-" without total marks. */
  shown: string;
}

/** Percent in thousandths rounded, passed against the pass mark in thousandths, shown cut to one decimal. */
export function scoreOf(obtained: number, total: number, passingPercentage: number): Score {
  if (!(total > 0)) return { thousandths: null, passed: null, shown: '-' };
  const p = Math.round((100_000 * obtained) / total);
  const passed = p >= Math.round(1_000 * passingPercentage);
  return { thousandths: p, passed, shown: (Math.floor(p / 100) / 10).toFixed(1) };
}

// ---- attempts of a test

export interface AttemptChoice {
  id: string;
  at: string;
  /** Counted from the oldest attempt. */
  number: number;
  label: string;
}

/** "05 Mar'25, 9:05 am"; "" when the value is not a date. */
export function attemptDate(value: string): string {
  const ms = dateMs(value);
  return ms === null ? '' : dayjs(ms).locale('en').format("DD MMM[']YY, h:mm a");
}

/** The test's attempts newest first: `attempt_ids` paired with `attempted_at`, else the attempt records. */
export function attemptChoices(row: Pick<TestRow, 'attempt_ids' | 'attempted_at' | 'attempts'>): AttemptChoice[] {
  const pairs = row.attempt_ids.length
    ? row.attempt_ids.map((id, i) => ({ id, at: row.attempted_at[i] ?? '' }))
    : row.attempts.filter((a) => a.ta_id !== '').map((a) => ({ id: a.ta_id, at: a.ta_updated_at }));
  const oldestFirst = pairs
    .map((p, i) => ({ ...p, i, ms: dateMs(p.at) }))
    // undated attempts keep their place in the list, after the dated ones
    .sort((a, b) => (a.ms ?? Infinity) - (b.ms ?? Infinity) || a.i - b.i);
  return oldestFirst
    .map((p, i) => {
      const when = attemptDate(p.at);
      return { id: p.id, at: p.at, number: i + 1, label: when ? `Attempt ${i + 1} (${when})` : `Attempt ${i + 1}` };
    })
    .reverse();
}

/** The attempt's number among the test's attempts; 1 when it is not among them. */
export function attemptNumber(row: Pick<TestRow, 'attempt_ids' | 'attempted_at' | 'attempts'> | null | undefined, attemptId: string): number {
  if (!row) return 1;
  return attemptChoices(row).find((c) => c.id === attemptId)?.number ?? 1;
}

// ---- report

/** "{title, non-alphanumerics as _}_Test_Result.pdf", or "Test_Result.pdf" without a title. */
export function resultFileName(title: string): string {
  return title.trim() ? `${title.replace(/[^\p{L}\p{N}]/gu, '_')}_Test_Result.pdf` : 'Test_Result.pdf';
}

// ---- comparison cards

export interface ResultAnalytics {
  rank: number | null;
  total: number | null;
  current: number | null;
  last: number | null;
  average: number | null;
}

const maybe = (v: unknown): number | null => {
  if (v === null || v === undefined || v === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

/** The cards' figures of a GET /test/v2/analytics/cards/details reply; null when it holds none. */
export function analyticsOf(reply: unknown): ResultAnalytics | null {
  const d = isObject(reply) && isObject(reply.data) ? reply.data : reply;
  if (!isObject(d)) return null;
  return {
    rank: maybe(d.rank),
    total: maybe(d.total_students),
    current: maybe(d.current_score),
    last: maybe(d.previous_score),
    average: maybe(d.average_score),
  };
}

/** A percentage on a card: at most one decimal, cut. */
export const cardPercent = (v: number): string => String(Math.trunc(v * 10) / 10);
