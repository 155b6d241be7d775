// Start-up tasks of the application component for the offline senders. Each returns its
// clean-up and swallows its own errors.
import { analytics as defaultAnalytics, type Analytics } from '@/lib/analytics/analytics';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { ownerFromClaims } from '@/lib/cache/owner';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';
import { quizSync as defaultQuizSync, type QuizSync } from './quizSync';
import { attendanceSync as defaultAttendanceSync, type AttendanceSync } from './attendanceSync';
import { attendanceCopies as defaultCopies, isInstructor, type AttendanceCopies } from './attendanceCopies';
import { plural, toastNotice, type Notice } from './toast';

const claims = () => decodeTokenPayload(getAuthToken());

/** Sends queued usage events, also whenever the monitor reports online. */
export function startAnalyticsSender(monitor: ConnectivityMonitor = connectivity, client: Analytics = defaultAnalytics): () => void {
  try {
    return client.start((listener) => monitor.subscribe(listener));
  } catch {
    return () => {};
  }
}

/** Sends offline quiz results now (when online) and at every return online, for whoever is
 * signed in at that moment (a sign-in after start-up counts too). */
export function startQuizResultSync(
  monitor: ConnectivityMonitor = connectivity,
  sync: QuizSync = defaultQuizSync,
  userId: () => number = () => ownerFromClaims(claims()).userId,
): () => void {
  const send = () => {
    try {
      const id = userId();
      if (id > 0) sync.syncPendingResults(id).catch(() => {});
    } catch {
      // no readable user: nothing to send
    }
  };
  try {
    if (monitor.isOnline()) send();
    return monitor.subscribe((online) => online && send());
  } catch {
    return () => {};
  }
}

export interface AttendanceTaskOptions {
  monitor?: ConnectivityMonitor;
  sync?: AttendanceSync;
  copies?: AttendanceCopies;
  notice?: Notice;
  user?: () => Record<string, unknown> | null;
}

/** For instructors: the copies' version check, a send now and the prune at start-up; a send at
 * every return online for whoever is signed in then (a sign-in after start-up counts too). */
export function startAttendanceSync(o: AttendanceTaskOptions = {}): () => void {
  const monitor = o.monitor ?? connectivity;
  const sync = o.sync ?? defaultAttendanceSync;
  const copies = o.copies ?? defaultCopies;
  const notice = o.notice ?? toastNotice;
  const current = o.user ?? claims;
  const instructor = (): number | null => {
    try {
      const user = current();
      return user && isInstructor(user.role_id, user.sub_role_id) ? ownerFromClaims(user).userId : null;
    } catch {
      return null;
    }
  };
  let stopped = false;
  const atStart = instructor();
  if (atStart !== null) {
    (async () => {
      const reset = await copies.versionReset(atStart);
      if (reset.pendingDropped > 0) {
        const n = reset.pendingDropped;
        notice('warning', `Duzivev attendance data was reset by an app update — ${n} unsent mark${plural(n, (c) => c !== 1)} could not be kept`);
      }
      if (!stopped && monitor.isOnline()) await sync.syncPending(atStart);
      copies.prune().catch(() => {});
    })().catch(() => {});
  }
  const unsubscribe = monitor.subscribe((online) => {
    const userId = online ? instructor() : null;
    if (userId !== null) sync.syncPending(userId).catch(() => {});
  });
  return () => {
    stopped = true;
    unsubscribe();
  };
}
