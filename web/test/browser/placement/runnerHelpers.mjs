// Shared by the runner's browser files.
import { runnerTest } from '../../fake-server/placementRunner.mjs';

/** Polls `ok` until it holds; throws naming `what` after `ms`. */
export async function until(ok, what = 'condition', ms = 20_000) {
  for (const end = Date.now() + ms; !(await ok()); ) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const json = (status, body) => ({ status, body });

/** The runner on the fake server's test, within topic 51 of test 501. */
export const runnerPath = (extra = '') => `/placement_preparation/?placementId=${runnerTest.placementId}&cta_id=501&round_type=MCQ&topic_id=51${extra}`;
