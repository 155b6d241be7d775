// Start-up and sign-in steps of the offline pre-cache. Each swallows its own errors.
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { cacheProgressTracker as defaultProgress, type CacheProgressTracker } from './progress';
import { networkResumeService as defaultResume, prefetchEnrollmentStatus, type NetworkResumeService } from './network';
import { autoDownloadUserCache } from './walk';
import { dashboardSnapshot as defaultSnapshot, type DashboardSnapshot } from './dashboardSnapshot';
import { savedSubjects as defaultSaved, type SavedSubjects } from './savedSubjects';

export interface LearnerDeps {
  progress?: CacheProgressTracker;
  resume?: NetworkResumeService;
  prefetch?: (userId: number) => Promise<unknown>;
  walk?: () => Promise<void>;
}

/**
 * After a learner's sign-in, once the response cache of another learner was emptied: that
 * learner's walk progress goes too (`before` is the learner the caches held), then the walk starts.
 */
export async function afterLearnerSignIn(userId: number, before: string | null, d: LearnerDeps = {}): Promise<void> {
  const progress = d.progress ?? defaultProgress;
  if (before !== null && before !== String(userId)) {
    try {
      await progress.clearAllProgress();
    } catch (e) {
      console.warn('[Walk] progress of the previous learner not cleared:', e);
    }
  }
  startLearnerCaching(userId, { ...d, online: true });
}

/** Resume monitoring, the enrolment answer and the course walk, none awaited. */
export function startLearnerCaching(userId: number, d: LearnerDeps & { online: boolean }): void {
  const resume = d.resume ?? defaultResume;
  try {
    resume.startMonitoring(userId);
  } catch (e) {
    console.warn('[Walk] resume monitoring not started:', e);
  }
  if (!d.online) return;
  (d.prefetch ?? prefetchEnrollmentStatus)(userId).catch((e) => console.warn('[Walk] enrolment not fetched:', e));
  (d.walk ?? autoDownloadUserCache)().catch((e) => console.warn('[Walk] failed:', e));
}

/** Warm-up by role: staff dashboard figures, or the learner's course walk. */
export function warmUpByRole(
  claims: Record<string, unknown> | null,
  d: LearnerDeps & { monitor?: ConnectivityMonitor; snapshot?: DashboardSnapshot } = {},
): void {
  if (!claims) return;
  const role = Number(claims.role_id);
  const userId = Number(claims.user_id ?? claims.id);
  const monitor = d.monitor ?? connectivity;
  if (!Number.isFinite(role)) return;
  if (role !== 3 && role !== 5 && role !== 10) {
    (d.snapshot ?? defaultSnapshot)
      .warmUp({ roleId: role, schoolId: Number(claims.school_id) || 0 })
      .catch(() => {});
  }
  if (role === 3 && userId > 0) startLearnerCaching(userId, { ...d, online: monitor.isOnline() });
}

export type Notice = (type: 'info', message: string) => void;

/** Roles 2 and 4: drop saved subjects of an older format, then the retention sweep. */
export async function checkSavedCourses(claims: Record<string, unknown> | null, notice: Notice, saved: SavedSubjects = defaultSaved): Promise<void> {
  try {
    const role = Number(claims?.role_id);
    const userId = Number(claims?.user_id ?? claims?.id);
    if ((role !== 2 && role !== 4) || !(userId > 0)) return;
    const r = await saved.versionReset(userId);
    if (r.reset && r.subjectsDropped > 0) {
      const n = r.subjectsDropped;
      notice('info', `Saved courses were cleared by an app update — save the ${n} subject${n === 1 ? '' : 's'} you need again while online`);
    }
    await saved.retentionSweep(userId);
  } catch (e) {
    console.warn('[Saved courses] start-up check failed:', e);
  }
}
