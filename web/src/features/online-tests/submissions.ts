// Submissions saved on this computer: which wait for the upload, which the server refused, and
// the attempt ids of tests started here.
import { DuzivevCache } from '@/lib/native/duzivevCache';
import {
  attemptIdsKey, readRecord, submissionMapKey, submissionStatusKey, UnreadableRecord, type StatusMap, type SubmissionMap,
} from '@/lib/results/submissionSync';

export type Cache = Pick<typeof DuzivevCache, 'readData' | 'saveData'>;
export { UnreadableRecord };

const reasons: Record<string, string> = {
  'attempted at out of test window': "it was taken outside the test's time window",
  'maximum attempts reached': 'all attempts for this test were already used',
  'invalid test id': 'the test no longer exists',
};

/** The learner's wording of a refusal reason sent by the server; unknown reasons stay as they are. */
export function refusalReasonText(reason: string): string {
  return reasons[reason.trim()] ?? reason;
}

/** A cache value that holds the JSON text of an object; anything else is an empty object. */
export function objectValue(v: unknown): Record<string, any> {
  let o = v;
  if (typeof o === 'string') {
    try {
      o = JSON.parse(o);
    } catch {
      return {};
    }
  }
  return o && typeof o === 'object' && !Array.isArray(o) ? (o as Record<string, any>) : {};
}

export interface Refusal {
  testId: string;
  reason: string;
}

/** Tests of the map whose status is "rejected" for the attempt the map holds. */
export function refusedSubmissions(map: SubmissionMap, statuses: StatusMap): Refusal[] {
  return Object.entries(map)
    .filter(([id, s]) => {
      const st = statuses[id];
      return st?.state === 'rejected' && st.attempt_id === s?.attempt_id;
    })
    .map(([testId]) => ({ testId, reason: String(statuses[testId].reason ?? '') }));
}

export interface PendingState {
  /** Some submission still waits for the upload. */
  waiting: boolean;
  refused: Refusal[];
  /** The saved submissions could not be read: what they hold is unknown, and nothing is sent. */
  unreadable?: boolean;
}

/** Said where the saved submissions cannot be read: retrying will not help, the learner needs help. */
export const unreadableSavedText =
  "The test results saved on this computer can't be read, so they can't be sent. They are kept as they are. Please tell your teacher.";

/** Rejects with UnreadableRecord when the saved submissions cannot be read. */
export async function readPending(userId: string | number, cache: Cache = DuzivevCache): Promise<PendingState> {
  const map = await readRecord<SubmissionMap>(cache, submissionMapKey(userId));
  const statuses = await readRecord<StatusMap>(cache, submissionStatusKey(userId));
  const refused = refusedSubmissions(map, statuses);
  return { waiting: Object.keys(map).length > refused.length, refused };
}

/**
 * Whether a submission of this test is still in the map; rejects with UnreadableRecord when the
 * map cannot be read, so that a start never replaces a submission it could not see.
 */
export async function hasWaitingSubmission(userId: string | number, testId: string, cache: Cache = DuzivevCache): Promise<boolean> {
  const map = await readRecord(cache, submissionMapKey(userId));
  return Object.prototype.hasOwnProperty.call(map, testId);
}

/** "duzivev-{ms}-{up to 13 base-36 characters of a random fraction}". */
export function newAttemptId(now: number = Date.now(), random: () => number = Math.random): string {
  return `duzivev-${now}-${random().toString(36).substring(2, 15)}`;
}

/** The attempt id kept for this test, else a new one, which is kept. */
export async function attemptIdFor(
  userId: string | number,
  testId: string,
  cache: Cache = DuzivevCache,
  make: () => string = () => newAttemptId(),
): Promise<string> {
  // an unreadable file rejects: a new id written over it would lose the one a saved paper carries
  const ids = await readRecord(cache, attemptIdsKey(userId));
  const kept = ids[testId];
  if (typeof kept === 'string' && kept !== '') return kept;
  const id = make();
  await cache.saveData(attemptIdsKey(userId), JSON.stringify({ ...ids, [testId]: id }));
  return id;
}
