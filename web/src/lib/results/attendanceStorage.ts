// Attendance marks saved on this computer until the server has them. The file gets one open
// attempt per page load; after a failure the marks live in local storage instead.
import { createAttendanceDatabase } from '@/lib/db/files';
import type { LazyDatabase } from '@/lib/db/lazy';
import { placeholders, type Database } from '@/lib/db/sql';

export const maxAttempts = 3;
export const maxErrorLength = 500;
export const storeChangedEvent = 'attendance-store-changed';

export interface MarkInput {
  lecture_id: string | number;
  student_id: number;
  student_name?: string;
  is_present: boolean | number;
  reason?: string | null;
  server_attendance_id?: string | number;
  category_id?: number;
  category_name?: string;
  sub_category_id?: number;
  sub_category_name?: string;
  division_id?: string | number;
  division_name?: string;
  updated_at: number;
}

export interface Mark {
  user_id: number;
  lecture_id: string;
  student_id: number;
  student_name: string;
  is_present: boolean;
  reason: string | null;
  server_attendance_id: string;
  category_id: number;
  category_name: string;
  sub_category_id: number;
  sub_category_name: string;
  division_id: string;
  division_name: string;
  updated_at: number;
  status: 'pending' | 'failed';
  retry_count: number;
  last_error: string | null;
}

export interface LectureSummary {
  lecture_id: string;
  total: number;
  present: number;
  absent: number;
  status: 'pending' | 'failed';
  updated_at: number;
}

export interface FailedGroup {
  lecture_id: string;
  marks: Mark[];
  present: number;
  absent: number;
  total: number;
  updated_at: number;
  retry_count: number;
  last_error: string | null;
  category_name: string;
  sub_category_name: string;
  division_name: string;
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** A stored row or record with the defaults filled in. */
export function normaliseMark(r: any): Mark {
  return {
    user_id: num(r.user_id),
    lecture_id: text(r.lecture_id),
    student_id: num(r.student_id),
    student_name: text(r.student_name),
    is_present: r.is_present === true || Number(r.is_present) === 1,
    reason: r.reason === undefined || r.reason === null ? null : String(r.reason),
    server_attendance_id: text(r.server_attendance_id),
    category_id: num(r.category_id),
    category_name: text(r.category_name),
    sub_category_id: num(r.sub_category_id),
    sub_category_name: text(r.sub_category_name),
    division_id: text(r.division_id),
    division_name: text(r.division_name),
    updated_at: num(r.updated_at),
    status: r.status === 'failed' ? 'failed' : 'pending',
    retry_count: num(r.retry_count),
    last_error: r.last_error === undefined || r.last_error === null ? null : String(r.last_error),
  };
}

function fromInput(userId: number, m: MarkInput): Mark {
  const present = m.is_present === true || Number(m.is_present) === 1;
  const reason = present || m.reason === undefined || m.reason === null || m.reason === '' ? null : String(m.reason);
  return normaliseMark({ ...m, user_id: userId, is_present: present, reason, status: 'pending', retry_count: 0, last_error: null });
}

const isSetAside = (m: Mark) => m.status === 'failed' || m.retry_count >= maxAttempts;
const byUpdated = (a: Mark, b: Mark) => a.updated_at - b.updated_at;

/** The storage primitives; everything else is worked out from the user's marks. */
interface Backend {
  list(userId: number): Promise<Mark[]>;
  put(marks: Mark[]): Promise<void>;
  remove(userId: number, lectureId: string | null, studentIds: number[] | null): Promise<number>;
  change(userId: number, lectureId: string, studentIds: number[] | null, edit: (m: Mark) => Mark): Promise<void>;
}

const columns = [
  'user_id', 'lecture_id', 'student_id', 'student_name', 'is_present', 'reason', 'server_attendance_id',
  'category_id', 'category_name', 'sub_category_id', 'sub_category_name', 'division_id', 'division_name',
  'updated_at', 'status', 'retry_count', 'last_error',
] as const;

const rowValues = (m: Mark) => columns.map((c) => (c === 'is_present' ? (m.is_present ? 1 : 0) : (m[c] as string | number | null)));

class SqlBackend implements Backend {
  constructor(private readonly db: Database) {}

  async list(userId: number) {
    const rows = await this.db.select('SELECT * FROM pending_attendance WHERE user_id = $1 ORDER BY updated_at ASC, id ASC', [userId]);
    return rows.map(normaliseMark);
  }

  async put(marks: Mark[]) {
    for (const m of marks) {
      await this.db.execute(
        `INSERT OR REPLACE INTO pending_attendance (${columns.join(', ')}) VALUES (${placeholders(columns.length)})`,
        rowValues(m),
      );
    }
  }

  async remove(userId: number, lectureId: string | null, studentIds: number[] | null) {
    let sql = 'DELETE FROM pending_attendance WHERE user_id = $1';
    const values: (string | number)[] = [userId];
    if (lectureId !== null) {
      sql += ' AND lecture_id = $2';
      values.push(lectureId);
    }
    if (studentIds) {
      if (!studentIds.length) return 0;
      sql += ` AND student_id IN (${placeholders(studentIds.length, values.length)})`;
      values.push(...studentIds);
    }
    return (await this.db.execute(sql, values)).rowsAffected;
  }

  async change(userId: number, lectureId: string, studentIds: number[] | null, edit: (m: Mark) => Mark) {
    const wanted = studentIds && new Set(studentIds);
    const marks = (await this.list(userId)).filter((m) => m.lecture_id === lectureId && (!wanted || wanted.has(m.student_id)));
    for (const m of marks) {
      const e = edit(m);
      await this.db.execute(
        'UPDATE pending_attendance SET status = $1, retry_count = $2, last_error = $3 WHERE user_id = $4 AND lecture_id = $5 AND student_id = $6',
        [e.status, e.retry_count, e.last_error, userId, lectureId, m.student_id],
      );
    }
  }
}

class LocalBackend implements Backend {
  private key = (userId: number) => `duzivev_attendance_${userId}`;

  private read(userId: number): Mark[] {
    try {
      const v = JSON.parse(localStorage.getItem(this.key(userId)) ?? '[]');
      return Array.isArray(v) ? v.map(normaliseMark) : [];
    } catch {
      return [];
    }
  }

  private write(userId: number, marks: Mark[]) {
    localStorage.setItem(this.key(userId), JSON.stringify(marks));
  }

  async list(userId: number) {
    return this.read(userId).sort(byUpdated);
  }

  async put(marks: Mark[]) {
    for (const m of marks) {
      const all = this.read(m.user_id).filter((x) => !(x.lecture_id === m.lecture_id && x.student_id === m.student_id));
      all.push(m);
      this.write(m.user_id, all);
    }
  }

  async remove(userId: number, lectureId: string | null, studentIds: number[] | null) {
    const wanted = studentIds && new Set(studentIds);
    const all = this.read(userId);
    const kept = all.filter((m) => !((lectureId === null || m.lecture_id === lectureId) && (!wanted || wanted.has(m.student_id))));
    this.write(userId, kept);
    return all.length - kept.length;
  }

  async change(userId: number, lectureId: string, studentIds: number[] | null, edit: (m: Mark) => Mark) {
    const wanted = studentIds && new Set(studentIds);
    this.write(
      userId,
      this.read(userId).map((m) => (m.lecture_id === lectureId && (!wanted || wanted.has(m.student_id)) ? edit(m) : m)),
    );
  }
}

export class AttendanceStorage {
  #backend: Promise<Backend> | null = null;

  constructor(private readonly file: LazyDatabase = createAttendanceDatabase()) {}

  private backend(): Promise<Backend> {
    if (!this.#backend) {
      this.#backend = this.file.open().then(
        (db) => new SqlBackend(db) as Backend,
        (e) => {
          console.warn('[Attendance] database unavailable, using local storage:', e);
          return new LocalBackend();
        },
      );
    }
    return this.#backend;
  }

  private changed() {
    try {
      window.dispatchEvent(new CustomEvent(storeChangedEvent));
    } catch {
      // no window
    }
  }

  subscribe(listener: () => void): () => void {
    window.addEventListener(storeChangedEvent, listener);
    return () => window.removeEventListener(storeChangedEvent, listener);
  }

  async upsertMarks(userId: number, marks: MarkInput[]): Promise<void> {
    if (!marks.length) return;
    await (await this.backend()).put(marks.map((m) => fromInput(userId, m)));
    this.changed();
  }

  async getPending(userId: number): Promise<Mark[]> {
    return (await (await this.backend()).list(userId)).filter((m) => m.status === 'pending' && m.retry_count < maxAttempts);
  }

  async hasPending(userId: number): Promise<boolean> {
    return (await this.getPending(userId)).length > 0;
  }

  async getMarksForLecture(userId: number, lectureId: string | number): Promise<Mark[]> {
    const id = String(lectureId);
    return (await (await this.backend()).list(userId)).filter((m) => m.lecture_id === id);
  }

  async getLectureSummaries(userId: number): Promise<Record<string, LectureSummary>> {
    const out: Record<string, LectureSummary> = {};
    for (const m of await (await this.backend()).list(userId)) {
      const s = (out[m.lecture_id] ??= { lecture_id: m.lecture_id, total: 0, present: 0, absent: 0, status: 'pending', updated_at: 0 });
      s.total++;
      if (m.is_present) s.present++;
      else s.absent++;
      if (isSetAside(m)) s.status = 'failed';
      s.updated_at = Math.max(s.updated_at, m.updated_at);
    }
    return out;
  }

  async clearStudents(userId: number, lectureId: string | number, studentIds: number[]): Promise<number> {
    const n = await (await this.backend()).remove(userId, String(lectureId), studentIds);
    this.changed();
    return n;
  }

  async markFailed(userId: number, lectureId: string | number, studentIds: number[], message: string): Promise<void> {
    const error = String(message).slice(0, maxErrorLength);
    await (await this.backend()).change(userId, String(lectureId), studentIds, (m) => {
      const retry_count = m.retry_count + 1;
      return { ...m, retry_count, last_error: error, status: retry_count >= maxAttempts ? 'failed' : 'pending' };
    });
    this.changed();
  }

  async getFailedGroups(userId: number): Promise<FailedGroup[]> {
    const groups = new Map<string, FailedGroup>();
    for (const m of (await (await this.backend()).list(userId)).filter(isSetAside)) {
      let g = groups.get(m.lecture_id);
      if (!g) {
        g = {
          lecture_id: m.lecture_id, marks: [], present: 0, absent: 0, total: 0, updated_at: 0, retry_count: 0, last_error: null,
          category_name: m.category_name, sub_category_name: m.sub_category_name, division_name: m.division_name,
        };
        groups.set(m.lecture_id, g);
      }
      g.marks.push(m);
      g.total++;
      if (m.is_present) g.present++;
      else g.absent++;
      g.updated_at = Math.max(g.updated_at, m.updated_at);
      g.retry_count = Math.max(g.retry_count, m.retry_count);
      if (m.last_error !== null) g.last_error = m.last_error;
    }
    return [...groups.values()];
  }

  async retryLecture(userId: number, lectureId: string | number): Promise<void> {
    await (await this.backend()).change(userId, String(lectureId), null, (m) => ({ ...m, status: 'pending', retry_count: 0, last_error: null }));
    this.changed();
  }

  async discardLecture(userId: number, lectureId: string | number): Promise<number> {
    const n = await (await this.backend()).remove(userId, String(lectureId), null);
    this.changed();
    return n;
  }

  async clearAllForUser(userId: number): Promise<number> {
    const n = await (await this.backend()).remove(userId, null, null);
    this.changed();
    return n;
  }
}

export const duzivevAttendanceStorage = new AttendanceStorage();
