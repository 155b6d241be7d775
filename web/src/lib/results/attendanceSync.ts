// Sends saved attendance marks lecture by lecture: compares them with the server's sheet,
// inserts the new ones, updates the changed ones and drops those already recorded.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { apiBase } from '@/lib/config';
import { cacheManager as defaultManager, type CacheManager } from '@/lib/cache/cacheManager';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { duzivevAttendanceStorage, type AttendanceStorage, type Mark } from './attendanceStorage';
import { attendanceUrls } from './attendanceUrls';
import { listenTo, plural, raise, toastNotice, type Notice } from './toast';

export const syncFinishedEvent = 'attendance-sync-finished';

export interface LectureSent {
  lecture_id: string;
  present: number;
  absent: number;
  total: number;
}

export interface AttendanceSyncResult {
  success: boolean;
  synced: number;
  failed: number;
  lectures: number;
  errors: string[];
}

export interface AttendanceSyncOptions {
  storage?: AttendanceStorage;
  client?: AxiosInstance;
  manager?: CacheManager;
  monitor?: ConnectivityMonitor;
  api?: string;
  notice?: Notice;
}

class LectureFailure extends Error {
  constructor(
    message: string,
    readonly cleared: number,
    readonly rest: Mark[],
  ) {
    super(message);
  }
}

/** The sheet's reason: a text, or {String, Valid} that counts only when valid. */
function sheetReason(r: unknown): string {
  if (typeof r === 'string') return r.trim();
  if (r && typeof r === 'object' && (r as any).Valid === true && typeof (r as any).String === 'string') return (r as any).String.trim();
  return '';
}

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const ok = (status: number) => status >= 200 && status < 300;
const failureText = (e: any) => String(e?.response?.data?.message ?? e?.message ?? e);

export class AttendanceSync {
  #running = false;
  readonly storage: AttendanceStorage;
  private readonly client: AxiosInstance;
  private readonly manager: CacheManager;
  private readonly monitor: ConnectivityMonitor;
  private readonly urls: ReturnType<typeof attendanceUrls>;
  private readonly notice: Notice;

  constructor(o: AttendanceSyncOptions = {}) {
    this.storage = o.storage ?? duzivevAttendanceStorage;
    this.client = o.client ?? httpClient;
    this.manager = o.manager ?? defaultManager;
    this.monitor = o.monitor ?? connectivity;
    this.urls = attendanceUrls(o.api ?? apiBase);
    this.notice = o.notice ?? toastNotice;
  }

  isInProgress(): boolean {
    return this.#running;
  }

  subscribe(listener: (detail: { synced: number; lectures: LectureSent[] }) => void): () => void {
    return listenTo(syncFinishedEvent, listener);
  }

  async syncPending(userId: number, { silent = false }: { silent?: boolean } = {}): Promise<AttendanceSyncResult> {
    const empty: AttendanceSyncResult = { success: true, synced: 0, failed: 0, lectures: 0, errors: [] };
    if (!userId || this.#running || !this.monitor.isOnline()) return empty;
    this.#running = true;
    try {
      const pending = await this.storage.getPending(userId);
      if (!pending.length) return empty;
      raise('attendance-store-changed');
      const groups = new Map<string, Mark[]>();
      for (const m of pending) {
        const g = groups.get(m.lecture_id);
        if (g) g.push(m);
        else groups.set(m.lecture_id, [m]);
      }
      const result: AttendanceSyncResult = { success: true, synced: 0, failed: 0, lectures: groups.size, errors: [] };
      const sent: LectureSent[] = [];
      for (const [lectureId, marks] of groups) {
        try {
          result.synced += await this.sendLecture(userId, lectureId, marks);
          const present = marks.filter((m) => m.is_present).length;
          sent.push({ lecture_id: lectureId, present, absent: marks.length - present, total: marks.length });
        } catch (e: any) {
          const message = e instanceof LectureFailure ? e.message : failureText(e);
          const cleared = e instanceof LectureFailure ? e.cleared : 0;
          const rest = e instanceof LectureFailure ? e.rest : marks;
          // marks that already went out were deleted; only what is left counts as failed
          result.synced += cleared;
          result.failed += rest.length;
          result.errors.push(`${lectureId}: ${message}`);
          try {
            await this.storage.markFailed(userId, lectureId, rest.map((m) => m.student_id), message);
          } catch (err) {
            console.error('[Attendance] failure could not be recorded:', err);
          }
        }
      }
      result.success = result.failed === 0;
      if (sent.length) raise(syncFinishedEvent, { synced: result.synced, lectures: sent });
      if (!silent && (result.synced > 0 || result.failed > 0)) {
        if (result.failed === 0) {
          this.notice('success', `Synced attendance for ${sent.length} lecture${plural(sent.length, (n) => n > 1)}`);
        } else if (result.synced > 0) {
          this.notice('warning', `Synced ${result.synced} marks, ${result.failed} still pending`);
        } else {
          this.notice('error', 'Could not sync offline attendance — will retry');
        }
      }
      return result;
    } finally {
      this.#running = false;
      raise('attendance-store-changed');
    }
  }

  /** One lecture; returns the number of marks deleted locally. */
  async sendLecture(userId: number, lectureId: string, marks: Mark[]): Promise<number> {
    const sheetUrl = this.urls.sheet(lectureId);
    let hadCopy = false;
    try {
      hadCopy = await this.manager.hasCache(sheetUrl);
    } catch {
      // no copy known
    }
    const sheet = await this.client.get(sheetUrl);
    const rows: any[] = Array.isArray(sheet.data?.data) ? sheet.data.data : [];
    const byStudent = new Map<string, any>();
    for (const r of rows) byStudent.set(String(r?.student_id), r);

    const recorded: Mark[] = [];
    const inserts: Mark[] = [];
    const updates: { mark: Mark; id: unknown }[] = [];
    for (const m of marks) {
      const reason = (m.reason ?? '').trim();
      const row = byStudent.get(String(m.student_id));
      if (!row) inserts.push(m);
      else if (truthy(row.is_present) === m.is_present && sheetReason(row.reason) === reason) recorded.push(m);
      else updates.push({ mark: m, id: row.attendence_id });
    }

    let cleared = 0;
    const clear = async (done: Mark[]) => {
      if (!done.length) return;
      cleared += await this.storage.clearStudents(userId, lectureId, done.map((m) => m.student_id));
    };
    const fail = (message: string, rest: Mark[]) => new LectureFailure(message, cleared, rest);

    await clear(recorded);
    if (inserts.length) {
      const body = inserts.map((m) => {
        const reason = (m.reason ?? '').trim();
        return {
          student_id: m.student_id,
          student_name: m.student_name,
          lecture_id: m.lecture_id,
          category_id: m.category_id,
          category_name: m.category_name,
          sub_category_id: m.sub_category_id,
          sub_category_name: m.sub_category_name,
          division_id: m.division_id,
          division_name: m.division_name,
          is_present: m.is_present,
          reason: m.is_present || !reason ? null : { String: reason, Valid: true },
        };
      });
      let status: number;
      try {
        status = (await this.client.post(this.urls.insert, body, { __duzivevSync__: true, validateStatus: () => true } as any)).status;
      } catch (e) {
        throw fail(failureText(e), [...inserts, ...updates.map((u) => u.mark)]);
      }
      if (!ok(status)) throw fail(`Insert failed with HTTP ${status}`, [...inserts, ...updates.map((u) => u.mark)]);
      await clear(inserts);
    }
    if (updates.length) {
      const body = updates.map(({ mark, id }) => ({ id, is_present: mark.is_present, reason: mark.is_present ? '' : (mark.reason ?? '').trim() }));
      let status: number;
      try {
        status = (await this.client.patch(this.urls.update, body, { __duzivevSync__: true, validateStatus: () => true } as any)).status;
      } catch (e) {
        throw fail(failureText(e), updates.map((u) => u.mark));
      }
      if (status === 206) throw fail('Some attendance updates were rejected by the server', updates.map((u) => u.mark));
      if (!ok(status)) throw fail(`Update failed with HTTP ${status}`, updates.map((u) => u.mark));
      await clear(updates.map((u) => u.mark));
    }
    if (hadCopy && (inserts.length || updates.length)) {
      this.client
        .get(sheetUrl, { __skipCacheCheck__: true } as any)
        .then((r) => this.manager.setCachedData(sheetUrl, 'GET', r.data, -1))
        .catch((e) => console.warn('[Attendance] sheet copy not refreshed:', e));
    }
    return cleared;
  }
}

export const attendanceSync = new AttendanceSync();
