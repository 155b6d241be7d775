// Resumes an unfinished course walk when the connection comes back.
import { apiBase } from '@/lib/config';
import { getAuthToken } from '@/lib/auth/token';
import { getCookie } from '@/lib/session/tokenStore';
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { cacheProgressTracker as defaultProgress, type CacheProgressTracker } from './progress';
import { autoDownloadUserCache } from './walk';

export const resumeCheckMs = 30_000;
export const resumeDelayMs = 2_000;
export const enrolmentTimeoutMs = 5_000;

export interface NetworkResumeDeps {
  progress?: CacheProgressTracker;
  walk?: () => Promise<void>;
  token?: () => string | null | undefined;
  browserOnline?: () => boolean;
}

export class NetworkResumeService {
  #userId: number | null = null;
  #lost = false;
  #timer: ReturnType<typeof setInterval> | undefined;
  #delay: ReturnType<typeof setTimeout> | undefined;
  private readonly progress: CacheProgressTracker;
  private readonly walk: () => Promise<void>;
  private readonly token: () => string | null | undefined;
  private readonly browserOnline: () => boolean;

  constructor(d: NetworkResumeDeps = {}) {
    this.progress = d.progress ?? defaultProgress;
    this.walk = d.walk ?? autoDownloadUserCache;
    this.token = d.token ?? (() => getCookie('token'));
    this.browserOnline = d.browserOnline ?? (() => navigator.onLine);
  }

  #onLost = () => {
    this.#lost = true;
  };

  #onOnline = () => {
    if (!this.#lost) return;
    this.#lost = false;
    clearTimeout(this.#delay);
    this.#delay = setTimeout(() => void this.check(), resumeDelayMs);
  };

  isActivelyMonitoring(): boolean {
    return this.#userId !== null;
  }

  startMonitoring(userId: number): void {
    if (this.#userId !== null) return;
    this.#userId = userId;
    this.#lost = !this.browserOnline();
    window.addEventListener('online', this.#onOnline);
    window.addEventListener('duzivev', this.#onLost);
    window.addEventListener('offline', this.#onLost);
    this.#timer = setInterval(() => void this.check(), resumeCheckMs);
  }

  stopMonitoring(): void {
    window.removeEventListener('online', this.#onOnline);
    window.removeEventListener('duzivev', this.#onLost);
    window.removeEventListener('offline', this.#onLost);
    clearInterval(this.#timer);
    clearTimeout(this.#delay);
    this.#userId = null;
    this.#lost = false;
  }

  async check(): Promise<void> {
    const userId = this.#userId;
    if (!this.token() || !userId) {
      this.stopMonitoring();
      return;
    }
    try {
      const status = await this.progress.getUserStatus(userId);
      if (!status) return;
      if (status.is_complete) {
        this.stopMonitoring();
        return;
      }
      if (!this.browserOnline()) return;
      await this.walk();
    } catch (e) {
      console.warn('[Walk] resume check failed:', e);
    }
  }
}

export const networkResumeService = new NetworkResumeService();

/** Asks (and so caches for offline use) whether the learner is enrolled. */
export async function prefetchEnrollmentStatus(
  userId: number,
  client: AxiosInstance = httpClient,
  api: string = apiBase,
  token: () => string | null = getAuthToken,
): Promise<boolean> {
  const t = token();
  if (!t) {
    console.warn('[Walk] no sign-in token; enrolment not checked for', userId);
    return false;
  }
  try {
    const res = await client.get(`${api}/checkIfEnrolled`, { headers: { Authorization: `Bearer ${t}` }, timeout: enrolmentTimeoutMs });
    return res.data?.data === true;
  } catch {
    return false;
  }
}
