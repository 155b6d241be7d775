// Background sync of IDE projects for the application frame: at start, on every return online,
// and every 5 minutes while there is something to do. When another user signs in, the previous
// user's editor drafts are removed.
import { getAuthToken } from '@/lib/auth/token';
import { hasBridge } from '@/lib/native/bridge';
import { drafts, type DraftStore } from './drafts';
import { ideProjectStore, type IdeProjectStore } from './projectStore';
import { ideSync, userIdOf, type IdeSync } from './sync';

export const runnerIntervalMs = 300_000;
export const staleAfterMs = 900_000;

export interface RunnerContext {
  isOnline(): boolean;
  onReturnOnline(listener: () => void): () => void;
  /** Called on every change of the signed-in state; returns the unsubscribe. */
  onSessionChange(listener: () => void): () => void;
}

export interface RunnerParts {
  store?: IdeProjectStore;
  sync?: IdeSync;
  drafts?: DraftStore;
  token?: () => string | null;
  now?: () => number;
  /** Projects live in the shell's database: nothing to do outside it. */
  inShell?: () => boolean;
}

export function startIdeSyncRunner(ctx: RunnerContext, parts: RunnerParts = {}): () => void {
  const store = parts.store ?? ideProjectStore;
  const sync = parts.sync ?? ideSync;
  const draftStore = parts.drafts ?? drafts;
  const token = parts.token ?? getAuthToken;
  const now = parts.now ?? Date.now;
  const inShell = parts.inShell ?? hasBridge;
  const user = () => (inShell() ? userIdOf(token()) : 0);
  const background = () => {
    if (user() > 0 && ctx.isOnline()) void sync.syncPending({ mode: 'background' }).catch(() => {});
  };
  let lastUser = user();
  background();
  const offOnline = ctx.onReturnOnline(() => {
    const u = user();
    if (!u) return;
    void store
      .resetRetryDelays(u)
      .catch((e) => console.error('[IDE]', e))
      .then(background);
  });
  const offSession = ctx.onSessionChange(() => {
    const u = user();
    if (u === lastUser) return;
    if (lastUser > 0 && u > 0) draftStore.removeUser(lastUser);
    lastUser = u;
    background();
  });
  const timer = setInterval(async () => {
    const u = user();
    if (!u || !ctx.isOnline()) return;
    try {
      const last = sync.lastSyncedAt(u);
      const due = (await store.countPending(u)) > 0 || ((last === null || now() - last >= staleAfterMs) && (await store.hasSyncRows(u)));
      if (due) background();
    } catch (e) {
      console.error('[IDE]', e);
    }
  }, runnerIntervalMs);
  return () => {
    clearInterval(timer);
    offOnline();
    offSession();
  };
}
