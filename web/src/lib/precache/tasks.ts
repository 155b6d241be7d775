// Start-up tasks of the offline pre-cache; the walk and its stores load only when needed.
import type { StartupTask } from '@/lib/startup/context';
import { decodeTokenPayload, getAuthToken } from '@/lib/auth/token';

const claims = () => decodeTokenPayload(getAuthToken());

/** Roles 2 and 4: saved subjects of an older format dropped (with a notice), then the sweep. */
export const savedStaffCourses: StartupTask = {
  name: 'saved staff courses',
  async run(ctx) {
    try {
      const c = claims();
      const role = Number(c?.role_id);
      if (role !== 2 && role !== 4) return;
      const { checkSavedCourses } = await import('./startup');
      await checkSavedCourses(c, (type, message) => ctx.notify(type, message));
    } catch {
      // background work only
    }
  },
};

const warmed = new Set<number>();

/** Once per user per page lifetime: staff dashboard figures, or the learner's course walk. */
export const roleWarmUp: StartupTask = {
  name: 'role warm-up',
  run(ctx) {
    const now = () => {
      try {
        const c = claims();
        const userId = Number(c?.user_id ?? c?.id);
        if (!c || !(userId > 0) || warmed.has(userId)) return;
        warmed.add(userId);
        void import('./startup').then((m) => m.warmUpByRole(c)).catch(() => {});
      } catch {
        // background work only
      }
    };
    now();
    return ctx.store.subscribe(now);
  },
};
