// Usage analytics for instructors and learners: events are queued on this computer and sent
// in batches of 50 to the analytics service.
import axios, { type AxiosInstance } from 'axios';
import { analyticsEnabled, analyticsHost, analyticsKey } from '@/lib/config';
import { currentUserId, storedUser } from '@/lib/auth/currentUser';
import { eventQueue as defaultQueue, type EventQueue } from './eventQueue';
import { moduleOfPath } from './module';

export const batchSize = 50;
export const flushIntervalMs = 60_000;
export const firstFlushMs = 5_000;
export const sessionGapMs = 1_800_000;
export const sendTimeoutMs = 15_000;
export const maxRecentEvents = 30;
export const capturedEvent = 'analytics:captured';

/** What the interface uses of the service's browser library. */
export interface AnalyticsLibrary {
  identify(id: string, properties: Record<string, unknown>): void;
  register(properties: Record<string, unknown>): void;
  unregister(name: string): void;
  group(type: string, key: string, properties: Record<string, unknown>): void;
  reset(): void;
}

export interface AnalyticsOptions {
  host?: string;
  key?: string;
  enabled?: string | undefined;
  queue?: EventQueue;
  client?: AxiosInstance;
  library?: AnalyticsLibrary | null;
  userId?: () => number;
  userRecord?: () => Record<string, unknown> | null;
  online?: () => boolean;
  now?: () => number;
}

interface UserProps {
  role_id?: number;
  school_id?: number;
  school_name?: string;
}

const empty = (v: unknown) => v === undefined || v === null || v === '';
const asNumber = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : undefined;
};

function userProps(u: Record<string, unknown> | null): UserProps | null {
  if (!u) return null;
  const out: UserProps = {};
  if (!empty(u.role_id) && asNumber(u.role_id) !== undefined) out.role_id = asNumber(u.role_id);
  if (!empty(u.school_id) && asNumber(u.school_id) !== undefined) out.school_id = asNumber(u.school_id);
  if (!empty(u.school_name)) out.school_name = String(u.school_name);
  return out;
}

function newUuid(): string {
  const c = (globalThis as any).crypto;
  if (c?.randomUUID) return c.randomUUID();
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (ch) => {
    const r = (Math.random() * 16) | 0;
    return (ch === 'x' ? r : (r & 0x3) | 0x8).toString(16);
  });
}

function session<T>(key: string, fallback: T): T {
  try {
    const v = sessionStorage.getItem(key);
    return v === null ? fallback : (JSON.parse(v) as T);
  } catch {
    return fallback;
  }
}

function keepSession(key: string, value: unknown): void {
  try {
    if (value === null) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, JSON.stringify(value));
  } catch {
    // session storage unavailable
  }
}

export class Analytics {
  private readonly host: string;
  private readonly key: string;
  private readonly enabled: string | undefined;
  private readonly queue: EventQueue;
  private readonly client: AxiosInstance;
  private readonly library: AnalyticsLibrary | null;
  private readonly userId: () => number;
  private readonly userRecord: () => Record<string, unknown> | null;
  private readonly online: () => boolean;
  private readonly now: () => number;

  #roleActive = false;
  #module: string | null = null;
  #props: UserProps | null = null;
  #session: { id: string; last: number } | null = null;
  #flushing = false;

  constructor(o: AnalyticsOptions = {}) {
    this.host = o.host ?? analyticsHost;
    this.key = o.key ?? analyticsKey;
    this.enabled = 'enabled' in o ? o.enabled : analyticsEnabled;
    this.queue = o.queue ?? defaultQueue;
    this.client = o.client ?? axios.create();
    this.library = o.library ?? null;
    this.userId = o.userId ?? currentUserId;
    this.userRecord = o.userRecord ?? storedUser;
    this.online = o.online ?? (() => typeof navigator === 'undefined' || navigator.onLine !== false);
    this.now = o.now ?? Date.now;
  }

  private configured(): boolean {
    return Boolean(this.key) && this.enabled !== '0';
  }

  isActive(): boolean {
    return this.configured() && this.#roleActive;
  }

  setRole(roleId: unknown): void {
    const r = Number(roleId);
    this.#roleActive = r === 2 || r === 3;
  }

  identify(user: Record<string, unknown> | null | undefined): void {
    if (!user || empty(user.user_id)) {
      this.#props = null;
      return;
    }
    const props = userProps(user) ?? {};
    this.#props = props;
    if (!this.isActive() || !this.library) return;
    try {
      this.library.identify(String(user.user_id), {
        email: user.email,
        name: user.user_name,
        role_id: props.role_id,
        school_id: props.school_id,
        school_name: props.school_name,
        is_univ: user.is_univ,
        category_ids: user.category_id,
      });
      this.library.register({ role_id: props.role_id, school_id: props.school_id, school_name: props.school_name });
      if (props.school_id !== undefined) {
        this.library.group('school', String(props.school_id), { name: props.school_name, is_univ: user.is_univ });
      }
    } catch {
      // the library's own failures do not matter here
    }
  }

  setModule(path: string): void {
    this.#module = moduleOfPath(path);
    if (!this.isActive() || !this.library) return;
    try {
      if (this.#module) this.library.register({ module: this.#module });
      else this.library.unregister('module');
    } catch {
      // ignored
    }
  }

  currentModule(): string | null {
    return this.#module;
  }

  moduleEntered(module: string | null): void {
    if (!module || !this.isActive()) return;
    const entered = session<string[]>('_ph_module_entries', []);
    if (Array.isArray(entered) && entered.includes(module)) return;
    keepSession('_ph_module_entries', [...(Array.isArray(entered) ? entered : []), module]);
    void this.capture('module.entered', { module });
  }

  private sessionId(now: number): string {
    let s = this.#session ?? session<{ id: string; last: number } | null>('_ph_session', null);
    if (!s || typeof s.id !== 'string' || !(now - Number(s.last) <= sessionGapMs)) s = { id: newUuid(), last: now };
    s = { id: s.id, last: now };
    this.#session = s;
    keepSession('_ph_session', s);
    return s.id;
  }

  async capture(name: string, properties: Record<string, unknown> = {}): Promise<void> {
    try {
      if (!this.isActive()) return;
      const userId = this.userId();
      if (!userId) return;
      const props = this.#props ?? userProps(this.userRecord()) ?? {};
      const now = this.now();
      const own: Record<string, unknown> = {};
      for (const [k, v] of Object.entries(properties)) if (v !== undefined) own[k] = v;
      const uuid = newUuid();
      const event = {
        uuid,
        event: name,
        timestamp: new Date(now).toISOString(),
        properties: {
          module: this.#module,
          role_id: props.role_id,
          school_id: props.school_id,
          school_name: props.school_name,
          ...own,
          distinct_id: String(userId),
          $session_id: this.sessionId(now),
          $lib: 'ovx-desktop',
        },
      };
      try {
        await this.queue.append(uuid, userId, event);
      } catch (e) {
        console.warn('[Analytics] event not queued:', e);
      }
      const recent = { name, properties: event.properties, at: now };
      const list = session<unknown[]>('_ph_recent_events', []);
      keepSession('_ph_recent_events', [recent, ...(Array.isArray(list) ? list : [])].slice(0, maxRecentEvents));
      window.dispatchEvent(new CustomEvent(capturedEvent, { detail: recent }));
    } catch {
      // analytics never disturb the page
    }
  }

  async flush(): Promise<void> {
    if (!this.configured() || this.#flushing || !this.online()) return;
    const userId = this.userId();
    if (!userId) return;
    this.#flushing = true;
    try {
      const url = `${this.host.replace(/\/+$/, '')}/batch/`;
      for (;;) {
        const events = await this.queue.next(userId, batchSize);
        if (!events.length) return;
        const uuids = events.map((e) => e.uuid);
        try {
          await this.client.post(
            url,
            { api_key: this.key, batch: events.map((e) => e.payload) },
            { headers: { 'Content-Type': 'application/json' }, timeout: sendTimeoutMs },
          );
        } catch (e: any) {
          const status = Number(e?.response?.status);
          if (status >= 400 && status <= 499 && ![401, 403, 408, 429].includes(status)) await this.queue.addAttempt(uuids);
          return;
        }
        await this.queue.remove(uuids);
        if (events.length < batchSize) return;
      }
    } catch (e) {
      console.warn('[Analytics] flush failed:', e);
    } finally {
      this.#flushing = false;
    }
  }

  /** Prunes and sends 5 s after start, then every minute and whenever `subscribe` reports online. */
  start(subscribe?: (listener: (online: boolean) => void) => () => void): () => void {
    const first = setTimeout(() => {
      void this.queue
        .prune()
        .catch((e) => console.warn('[Analytics] prune failed:', e))
        .then(() => this.flush());
    }, firstFlushMs);
    const every = setInterval(() => void this.flush(), flushIntervalMs);
    let unsubscribe: () => void;
    if (subscribe) {
      unsubscribe = subscribe((online) => {
        if (online) void this.flush();
      });
    } else {
      const onOnline = () => void this.flush();
      window.addEventListener('online', onOnline);
      unsubscribe = () => window.removeEventListener('online', onOnline);
    }
    return () => {
      clearTimeout(first);
      clearInterval(every);
      unsubscribe();
    };
  }

  reset(): void {
    void this.flush();
    this.#module = null;
    this.#props = null;
    this.#roleActive = false;
    this.#session = null;
    keepSession('_ph_module_entries', null);
    keepSession('_ph_session', null);
    try {
      this.library?.reset();
    } catch {
      // ignored
    }
  }
}

export const analytics = new Analytics();
