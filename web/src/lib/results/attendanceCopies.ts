// Offline copies of lecture lists, rosters and sheets, so attendance can be marked without a
// network. The copies never expire by age in the response cache; the prune here removes them.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { duzivevAttendanceStorage, type AttendanceStorage } from './attendanceStorage';
import { attendanceUrls, copyPatterns, type LectureRow } from './attendanceUrls';
import { listenTo, raise } from './toast';

export const warmFinishedEvent = 'attendance-warm-finished';
export const copyRetentionMs = 2_592_000_000;
export const maxRangeLectures = 200;
export const rosterWorkers = 4;
export const cacheVersionKey = 'attendance_cache_version';

export class NoDuzivevCopyError extends Error {
  constructor(readonly url: string) {
    super('No offline copy for this request');
    this.name = 'NoDuzivevCopyError';
  }
}

export interface WarmResult {
  lectures: number;
  warmed: number;
  failed: number;
}

export type LectureLookup = { status: 'found'; lecture: LectureRow } | { status: 'deleted' } | { status: 'unknown' };

export interface AttendanceCopiesOptions {
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  storage?: AttendanceStorage;
  api?: string;
  now?: () => number;
}

const rowsOf = (answer: any): any[] => (Array.isArray(answer?.data) ? answer.data : Array.isArray(answer) ? answer : []);

export class AttendanceCopies {
  private readonly client: AxiosInstance;
  private readonly manager: CacheManager;
  private readonly monitor: ConnectivityMonitor;
  private readonly storage: AttendanceStorage;
  private readonly now: () => number;
  readonly urls: ReturnType<typeof attendanceUrls>;

  constructor(o: AttendanceCopiesOptions = {}) {
    this.client = o.client ?? httpClient;
    this.manager = o.manager ?? defaultManager;
    this.monitor = o.monitor ?? connectivity;
    this.storage = o.storage ?? duzivevAttendanceStorage;
    this.now = o.now ?? Date.now;
    this.urls = attendanceUrls(o.api ?? apiBase);
  }

  async fetchOrOffline<T = any>(url: string, store = false): Promise<T> {
    if (!this.monitor.isOnline()) {
      const copy = await this.manager.getCachedData<T>(url);
      if (copy === null || copy === undefined) throw new NoDuzivevCopyError(url);
      return copy;
    }
    const answer = (await this.client.get(url)).data as T;
    if (store) {
      try {
        await this.manager.setCachedData(url, 'GET', answer, -1);
      } catch (e) {
        console.error('[Attendance] copy not stored:', url, e);
      }
    }
    return answer;
  }

  async hasCopy(url: string): Promise<boolean> {
    try {
      return await this.manager.hasCache(url);
    } catch {
      return false;
    }
  }

  hasRoster(lecture: LectureRow): Promise<boolean> {
    return this.hasCopy(this.urls.roster(lecture));
  }

  async rostersPresent(lectures: LectureRow[]): Promise<Record<string, boolean>> {
    const out: Record<string, boolean> = {};
    for (const l of lectures) out[String(l.lecture_id)] = await this.hasRoster(l);
    return out;
  }

  async rosterStoredAt(lectures: LectureRow[]): Promise<Record<string, number>> {
    const out: Record<string, number> = {};
    for (const l of lectures) {
      try {
        const e = await this.manager.getCacheEntry(this.urls.roster(l));
        if (e) out[String(l.lecture_id)] = e.timestamp;
      } catch {
        // no time known
      }
    }
    return out;
  }

  async saveLecturesOffline(lectures: LectureRow[], progress?: (done: number, total: number) => void): Promise<WarmResult> {
    const result: WarmResult = { lectures: lectures.length, warmed: 0, failed: 0 };
    if (!lectures.length || !this.monitor.isOnline()) return result;
    let next = 0;
    let done = 0;
    const worker = async () => {
      while (next < lectures.length) {
        const l = lectures[next++];
        const [roster] = await Promise.allSettled([
          this.fetchOrOffline(this.urls.roster(l), true),
          this.fetchOrOffline(this.urls.sheet(l.lecture_id), true),
        ]);
        if (roster.status === 'fulfilled') result.warmed++;
        else {
          result.failed++;
          console.warn('[Attendance] roster not saved for lecture', l.lecture_id, roster.reason);
        }
        progress?.(++done, lectures.length);
      }
    };
    await Promise.all(Array.from({ length: Math.min(rosterWorkers, lectures.length) }, worker));
    raise(warmFinishedEvent);
    return result;
  }

  async saveLectureRange(
    instructorId: number | string | null | undefined,
    start: Date | string,
    end: Date | string,
    { mode = 'all', progress }: { mode?: 'all' | 'missing'; progress?: (done: number, total: number) => void } = {},
  ): Promise<WarmResult & { skipped: boolean }> {
    const skipped = { lectures: 0, warmed: 0, failed: 0, skipped: true };
    if (!instructorId || !this.monitor.isOnline()) return skipped;
    let lectures: LectureRow[];
    try {
      lectures = rowsOf(await this.fetchOrOffline(this.urls.lectureList(instructorId, start, end), true));
    } catch (e) {
      console.warn('[Attendance] lecture list not fetched:', e);
      return skipped;
    }
    if (lectures.length > maxRangeLectures) {
      console.info(`[Attendance] ${lectures.length} lectures in range; saving the first ${maxRangeLectures}`);
      lectures = lectures.slice(0, maxRangeLectures);
    }
    if (mode === 'missing') {
      const present = await this.rostersPresent(lectures);
      lectures = lectures.filter((l) => !present[String(l.lecture_id)]);
    }
    return { ...(await this.saveLecturesOffline(lectures, progress)), skipped: false };
  }

  async refreshLectureList(instructorId: number | string, start: Date | string, end: Date | string): Promise<boolean> {
    const url = this.urls.lectureList(instructorId, start, end);
    if (!this.monitor.isOnline() || !(await this.hasCopy(url))) return false;
    try {
      await this.fetchOrOffline(url, true);
    } catch (e) {
      console.warn('[Attendance] lecture list not refreshed:', e);
      return false;
    }
    raise(warmFinishedEvent);
    return true;
  }

  async lookupLecture(lectureId: string | number): Promise<LectureLookup> {
    if (!this.monitor.isOnline()) return { status: 'unknown' };
    try {
      const res = await this.client.get(this.urls.lookup(lectureId));
      const row = rowsOf(res.data).find((r) => String(r?.lecture_id) === String(lectureId));
      return row ? { status: 'found', lecture: row } : { status: 'deleted' };
    } catch {
      return { status: 'unknown' };
    }
  }

  subscribe(listener: () => void): () => void {
    return listenTo(warmFinishedEvent, listener);
  }

  /** Drops copies (and, after a format change, unsent marks) made by another version. */
  async versionReset(userId: number): Promise<{ reset: boolean; pendingDropped: number; copiesRemoved: number }> {
    const none = { reset: false, pendingDropped: 0, copiesRemoved: 0 };
    try {
      const stored = localStorage.getItem(cacheVersionKey);
      if (stored === '1') return none;
      for (const p of copyPatterns) await this.manager.invalidateByPattern(p);
      let pendingDropped = 0;
      if (stored !== null && userId > 0) pendingDropped = await this.storage.clearAllForUser(userId);
      localStorage.setItem(cacheVersionKey, '1');
      raise(warmFinishedEvent);
      return { reset: true, pendingDropped, copiesRemoved: copyPatterns.length };
    } catch (e) {
      console.warn('[Attendance] version check failed:', e);
      return none;
    }
  }

  async prune(): Promise<number> {
    const n = await this.manager.pruneOlderThan(this.now() - copyRetentionMs, copyPatterns);
    if (n > 0) raise(warmFinishedEvent);
    return n;
  }
}

/** Staff who mark attendance: role 2 with sub-role 0, 2 or 3. */
export function isInstructor(roleId: unknown, subRoleId: unknown): boolean {
  return Number(roleId) === 2 && [0, 2, 3].includes(Number(subRoleId ?? 0));
}

export const attendanceCopies = new AttendanceCopies();
