// The interface's single online/offline state. It follows the browser's flag and never probes
// the network.
import { notify } from './notices';

type Listener = (online: boolean) => void;
export const connectivityPollMs = 30_000;

export class ConnectivityMonitor {
  #online: boolean;
  #listeners = new Set<Listener>();
  #timer: ReturnType<typeof setInterval> | undefined;
  // "back online" and "offline" notices alternate: each at most once per change of state
  #lastNotice: 'online' | 'offline' | null = null;
  #requestSync: (() => Promise<unknown>) | null = null;
  #onOnline = () => this.report(true);
  #onOffline = () => this.report(false);

  constructor() {
    this.#online = typeof navigator === 'undefined' ? true : navigator.onLine;
    if (typeof window !== 'undefined') {
      window.addEventListener('online', this.#onOnline);
      // the browser's own event, and the name the interface raises itself
      window.addEventListener('offline', this.#onOffline);
      window.addEventListener('duzivev', this.#onOffline);
      this.#timer = setInterval(() => {
        const flag = navigator.onLine;
        if (flag !== this.#online) this.report(flag);
      }, connectivityPollMs);
    }
  }

  isOnline(): boolean {
    return this.#online;
  }

  subscribe(listener: Listener): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  forceCheck(): boolean {
    const flag = typeof navigator === 'undefined' ? true : navigator.onLine;
    if (flag !== this.#online) this.report(flag);
    return this.#online;
  }

  /** Installs the replay of queued writes that `triggerRequestSync` starts; returns the removal. */
  setRequestSync(replay: () => Promise<unknown>): () => void {
    this.#requestSync = replay;
    return () => {
      if (this.#requestSync === replay) this.#requestSync = null;
    };
  }

  /** Sends the signed-in user's queued writes again, when there are any. */
  triggerRequestSync(): Promise<unknown> {
    return this.#requestSync ? this.#requestSync() : Promise.resolve(null);
  }

  report(online: boolean): void {
    if (online && !this.#online) {
      this.#online = true;
      if (this.#lastNotice !== 'online') notify('success', '🌐 Back online! Syncing data...');
      this.#lastNotice = 'online';
      void this.triggerRequestSync().catch((e) => console.error('[Cache] offline request sync failed:', e));
    } else if (!online && this.#online) {
      this.#online = false;
      if (this.#lastNotice !== 'offline') notify('warning', '📡 You are offline. Showing cached data.');
      this.#lastNotice = 'offline';
    }
    for (const l of [...this.#listeners]) {
      try {
        l(online);
      } catch (e) {
        console.error('[Cache] connectivity listener failed:', e);
      }
    }
  }

  dispose(): void {
    if (this.#timer) clearInterval(this.#timer);
    if (typeof window !== 'undefined') {
      window.removeEventListener('online', this.#onOnline);
      window.removeEventListener('offline', this.#onOffline);
      window.removeEventListener('duzivev', this.#onOffline);
    }
    this.#listeners.clear();
  }
}

export const connectivity = new ConnectivityMonitor();
