// The frame's own start-up tasks: token copies, session sync, cache features, warm-up.
import { httpClient } from '@/lib/api/clients';
import { sendBootReport } from '@/lib/native/bootReport';
import { getAuthToken, hasAuthToken, syncAuthTokenToCookie } from '@/lib/session/tokenStore';
import { applySessionSync, syncSession } from '@/lib/session/sync';
import { cacheManager } from '@/lib/cache/cacheManager';
import { setCacheNotifier } from '@/lib/cache/notices';
import { announcesUpdate } from '@/lib/cache/updateNotices';
import { refreshStaleEntries } from '@/lib/cache/staleRefresh';
import { currentOwner } from '@/lib/cache/owner';
import { updateUserData } from '@/store/userDataSlice';
import type { StartupTask } from './context';
import { apiUrl } from '@/lib/api/inventory';
import { apiBase, sapiBase } from '@/lib/config';
import { connectivity } from '@/lib/cache/connectivity';
import { replayQueuedWrites } from '@/lib/cache/requestSync';

/** Reconciles the token's copies, with a boot line before and after. */
export const tokenCopies: StartupTask = {
  name: 'token copies',
  run() {
    // the lines go out in order; nothing waits for them
    void sendBootReport('app-boot:pre-sync');
    syncAuthTokenToCookie();
    void sendBootReport('app-boot:post-sync');
  },
};

/** With a token: the session sync; a reply with user and school refreshes userData from the token. */
export const sessionSync: StartupTask = {
  name: 'session sync',
  async run(ctx) {
    if (!hasAuthToken()) return;
    try {
      const result = await syncSession({ duzivevActive: () => !ctx.isOnline() });
      const record = applySessionSync(result, getAuthToken());
      if (record) ctx.store.dispatch(updateUserData(record));
    } catch {
      // the sync never signs anybody out
    }
  },
};

/** Cache notices, the "updated" toast, stale refreshes on return online; undone at unmount. */
export const cacheFeatures: StartupTask = {
  name: 'cache features',
  run(ctx) {
    try {
      setCacheNotifier((type, message) => ctx.notify(type, message));
      const offUpdated = cacheManager.on('updated', (e: { url?: unknown }) => {
        if (typeof e?.url === 'string' && announcesUpdate(e.url)) ctx.notify('info', '🔄 Updated with latest data');
      });
      const offOnline = ctx.onReturnOnline(() => {
        console.log('[Network] Back online - refreshing stale caches');
        void refreshStaleEntries(httpClient, cacheManager.cache).catch((e) => console.error('[Cache] stale refresh failed:', e));
      });
      return () => {
        offUpdated();
        offOnline();
        cacheManager.destroy();
      };
    } catch (e) {
      console.error('Failed to initialize cache features:', e);
    }
  },
};

/**
 * The writes queued while offline: sent again on every return online (the monitor's
 * `triggerRequestSync`) and now when a signed-in user opens the program online.
 */
export const offlineWrites: StartupTask = {
  name: 'offline writes',
  run(ctx) {
    const off = connectivity.setRequestSync(() =>
      replayQueuedWrites(async (stale) => {
        for (const pattern of stale) await cacheManager.invalidateByPattern(pattern);
        await ctx.queryClient.invalidateQueries();
      }, [apiBase, sapiBase]),
    );
    if (ctx.isOnline() && hasAuthToken()) void connectivity.triggerRequestSync().catch((e) => console.error('[Cache] offline request sync failed:', e));
    return off;
  },
};

const warmed = new Set<number>();

function warmUpFor(userId: number) {
  if (!userId || warmed.has(userId)) return;
  const token = getAuthToken();
  if (!token) return;
  warmed.add(userId);
  const headers = { Authorization: `Bearer ${token}` };
  // only to fill the response cache
  for (const url of [apiUrl('GET /student/coursesv2/dashboard'), apiUrl('GET /student/coursesv2/subjects')]) {
    void httpClient.get(url, { headers }).catch(() => {});
  }
}

/** Once per user id per page lifetime: the requests that fill the cache for the first screens. */
export const warmUp: StartupTask = {
  name: 'warm-up',
  run(ctx) {
    const now = () => {
      try {
        warmUpFor(currentOwner().userId);
      } catch {
        // background work only
      }
    };
    now();
    // a sign-in later in this page lifetime is another user
    return ctx.store.subscribe(now);
  },
};

/** Where the route guard runs among the tasks; the frame calls it as a hook, now and after every route change. */
export const routeGuard: StartupTask = { name: 'route guard', run() {} };
