// The checks made before a test starts, in order; the first that fails gives the message shown.
import { analytics } from '@/lib/analytics/analytics';
import {
  attemptIdFor, dateMs, formatTestDate, hasWaitingSubmission, UnreadableRecord, type Cache, type TestRow,
} from '@/features/online-tests';
import { DuzivevCache } from '@/lib/native/duzivevCache';

export class StartRefused extends Error {
  /** Trying again may succeed (a read that failed), so the page keeps "Start Test" enabled. */
  constructor(message: string, readonly retry = false) {
    super(message);
  }
}

export const checkFailedText = "Couldn't check this computer for an earlier attempt of this test that is still waiting to be sent, so the test was not started. Please try again.";
/** A saved file that holds no record: starting could replace an attempt not yet sent, and retrying cannot help. */
export const unreadableStartText =
  "The test results saved on this computer can't be read, so the test was not started: it could replace an attempt that was not sent yet. Please tell your teacher.";

const readRefusal = (e: unknown) => (e instanceof UnreadableRecord ? new StartRefused(unreadableStartText) : new StartRefused(checkFailedText, true));

export interface StartDeps {
  now?: () => number;
  cache?: Cache;
  track?: (name: string, props: Record<string, unknown>) => Promise<void>;
}

/** Runs the checks and returns the attempt id to start with; throws StartRefused with the reason. */
export async function startAttempt(test: TestRow, userId: string | number, deps: StartDeps = {}): Promise<string> {
  const now = (deps.now ?? Date.now)();
  const cache = deps.cache ?? DuzivevCache;
  const start = dateMs(test.ot_start_date);
  const end = dateMs(test.ot_end_date);
  if (start !== null && now < start) {
    throw new StartRefused(`Test has not started yet. It will be available from ${formatTestDate(test.ot_start_date)}`);
  }
  if (end !== null && now > end) throw new StartRefused(`Test has ended. The deadline was ${formatTestDate(test.ot_end_date)}`);
  const max = test.ot_maximum_attempts;
  if (max !== -1 && test.total_attempts >= max) {
    throw new StartRefused(`You have exhausted all ${max} attempts for this test. No more attempts available.`);
  }
  let waiting: boolean;
  try {
    waiting = await hasWaitingSubmission(userId, test.ot_id, cache);
  } catch (e) {
    // unknown is treated as waiting: starting could replace an attempt not yet sent
    throw readRefusal(e);
  }
  if (waiting) {
    throw new StartRefused('Cannot start test again. Please wait for your previous attempt to sync or contact support.');
  }
  let attemptId: string;
  try {
    attemptId = await attemptIdFor(userId, test.ot_id, cache);
  } catch (e) {
    throw readRefusal(e);
  }
  await (deps.track ?? ((n, p) => analytics.capture(n, p)))('online_test.started', { test_id: test.ot_id });
  return attemptId;
}
