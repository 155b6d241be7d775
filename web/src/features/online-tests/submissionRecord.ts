// A finished test as it is kept on this computer until the upload: one record per test in the
// submission map, built from the answers that are not empty.
import { DuzivevCache } from '@/lib/native/duzivevCache';
import { answerIds, cleanAnswerText, isAnswerEmpty } from './answers';
import { readRecord, submissionMapKey } from '@/lib/results/submissionSync';

export interface RecordAnswer {
  ques_id: string;
  answer: string;
  ques_type: string;
}

export interface SubmissionRecord {
  attempted_at: string;
  attempt_id: string;
  answers: Record<string, RecordAnswer>;
  test_id: string;
  /** Seconds. */
  time_taken: number;
  alerts: number;
  user_id: string;
}

/** A test without a duration runs 30 minutes. */
export const durationMinutes = (minutes: number) => (minutes > 0 ? minutes : 30);
export const durationSeconds = (minutes: number) => 60 * durationMinutes(minutes);

/** What is sent for an answer: the cleaned text of a blank, the option ids joined by "," for choices. */
export function sentAnswer(answer: string, type: string): string {
  if (type === 'BLANK') return cleanAnswerText(answer);
  if (!answer.trim().startsWith('[')) return answer;
  return answerIds(answer)
    .filter((v) => v !== null && v !== undefined && cleanAnswerText(String(v)) !== '')
    .join(',');
}

export interface RecordInput {
  userId: string | number;
  testId: string;
  attemptId: string;
  durationMinutes: number;
  timeLeft: number;
  alerts: number;
  questions: readonly { id: string; type: string }[];
  answers: Readonly<Record<string, string>>;
  /** The current question's answer, which may not be among `answers` yet. */
  current?: { questionId: string; answer: string };
  now?: Date;
}

export function buildSubmissionRecord(a: RecordInput): SubmissionRecord {
  const given: Record<string, string> = { ...a.answers };
  if (a.current) given[a.current.questionId] = a.current.answer;
  const answers: Record<string, RecordAnswer> = {};
  for (const q of a.questions) {
    const answer = given[q.id];
    if (typeof answer !== 'string' || isAnswerEmpty(answer, q.type)) continue;
    answers[q.id] = { ques_id: q.id, answer: sentAnswer(answer, q.type), ques_type: q.type };
  }
  return {
    attempted_at: (a.now ?? new Date()).toISOString(),
    attempt_id: a.attemptId,
    answers,
    test_id: a.testId,
    time_taken: Math.max(durationSeconds(a.durationMinutes) - a.timeLeft, 0),
    alerts: a.alerts,
    user_id: String(a.userId),
  };
}

export type StrictCache = Pick<typeof DuzivevCache, 'readData' | 'saveData'>;

/**
 * Puts the record under its test id in the user's submission map, replacing an older one. A map
 * that cannot be read fails the save rather than being written back without the other tests.
 */
export async function storeSubmission(userId: string | number, record: SubmissionRecord, cache: StrictCache = DuzivevCache) {
  const key = submissionMapKey(userId);
  const map = await readRecord(cache, key);
  map[record.test_id] = record;
  await cache.saveData(key, JSON.stringify(map));
}

/** Waits between the five tries of a submission. */
export const submitRetryDelaysMs = [2000, 4000, 8000, 16000] as const;

/**
 * Runs `once` until it succeeds, waiting the given delays between tries; the last failure is
 * thrown, and at once one that `final` says no try can mend.
 */
export async function withRetries<T>(
  once: () => Promise<T>,
  wait: (ms: number) => Promise<void>,
  delays: readonly number[] = submitRetryDelaysMs,
  final: (e: unknown) => boolean = () => false,
): Promise<T> {
  for (let i = 0; ; i++) {
    try {
      return await once();
    } catch (e) {
      if (i >= delays.length || final(e)) throw e;
      await wait(delays[i]);
    }
  }
}
