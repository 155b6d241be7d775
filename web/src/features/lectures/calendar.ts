// Lecture calendar queries shared by the learner timetable and attendance pages and the staff
// timetable: a range is asked for in calendar quarters, one request each, run in parallel and merged.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { connectivity } from '@/lib/cache/connectivity';

export interface Lecture {
  id: string;
  title: string;
  start: string;
  end: string;
  instructor: string | null;
  instructor_id: unknown;
  class_id: unknown;
  category_name: string | null;
  subject_id: unknown;
  subject_name: string | null;
  division_id: unknown;
  division_name: string | null;
  school_id: unknown;
  description: string | null;
  department_id: unknown;
  course_id: unknown;
  sub_instructor_id: unknown;
  sub_instructor_name: string | null;
  clone_lecture: unknown;
  clone_interval: unknown;
  clone_expiration: unknown;
  branch_id: unknown;
  branch_name: string | null;
  reference_id: unknown;
  /** The marks that come with a lecture on the attendance calendar. */
  attendence: unknown[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : typeof v === 'number' ? String(v) : null);

export function normaliseLecture(raw: unknown): Lecture | null {
  if (!isObject(raw) || raw.lecture_id === undefined || raw.lecture_id === null) return null;
  return {
    id: String(raw.lecture_id),
    title: text(raw.course_title) ?? '',
    start: text(raw.start_time) ?? '',
    end: text(raw.end_time) ?? '',
    instructor: text(raw.instructor_name),
    instructor_id: raw.instructor_id,
    class_id: raw.category_id,
    category_name: text(raw.category_name),
    subject_id: raw.subcategory_id,
    subject_name: text(raw.subcategory_name),
    division_id: raw.division_id,
    division_name: text(raw.division_name),
    school_id: raw.college_id,
    description: text(raw.description),
    department_id: raw.department_id,
    course_id: raw.course_id,
    sub_instructor_id: raw.sub_inst_id,
    sub_instructor_name: text(raw.sub_inst_name),
    clone_lecture: raw.clone_lecture,
    clone_interval: raw.clone_interval,
    clone_expiration: raw.clone_expiration,
    branch_id: raw.branch_id,
    branch_name: text(raw.branch_name),
    reference_id: raw.reference_id,
    attendence: Array.isArray(raw.attendence) ? raw.attendence : [],
  };
}

/** The lecture rows of a reply: an array, or under `data` / `data.data` / `lectures`. */
export function lectureRows(body: unknown): unknown[] {
  if (Array.isArray(body)) return body;
  if (!isObject(body)) return [];
  for (const v of [body.data, body.lectures, isObject(body.data) ? body.data.data : undefined, isObject(body.data) ? body.data.lectures : undefined]) {
    if (Array.isArray(v)) return v;
  }
  return [];
}

const pad = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD" of a local date. */
export const dayText = (d: Date): string => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

export interface Chunk {
  start: string;
  end: string;
}

/** Calendar quarters from the one holding `start`, each ending on the first day of the next quarter. */
export function quarterChunks(start: Date, end: Date): Chunk[] {
  const chunks: Chunk[] = [];
  let from = new Date(start.getFullYear(), Math.floor(start.getMonth() / 3) * 3, 1);
  while (from < end) {
    const to = new Date(from.getFullYear(), from.getMonth() + 3, 1);
    chunks.push({ start: dayText(from), end: dayText(to) });
    from = to;
  }
  return chunks;
}

/** Whose lectures: the first of these that is set wins, in this order. */
export interface LectureScope {
  branch_id?: unknown;
  division_id?: unknown;
  sub_cat_id?: unknown;
  /** The attendance calendar asks by the semester under this name. */
  subcategory_id?: unknown;
  instructor_id?: unknown;
  sub_inst_id?: unknown;
}

const isSet = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The query part of the scope, or null when nothing is known yet. */
export function scopeQuery(scope: LectureScope): string | null {
  const q = (k: string, v: unknown) => `${k}=${encodeURIComponent(String(v))}`;
  for (const key of ['branch_id', 'division_id', 'sub_cat_id', 'subcategory_id'] as const) {
    if (isSet(scope[key])) return `&${q(key, scope[key])}`;
  }
  if (isSet(scope.instructor_id)) return `&${q('instructor_id', scope.instructor_id)}&${q('sub_inst_id', isSet(scope.sub_inst_id) ? scope.sub_inst_id : scope.instructor_id)}`;
  return null;
}

export function chunkUrls(start: Date, end: Date, scope: LectureScope): string[] {
  const tail = scopeQuery(scope);
  if (tail === null) return [];
  const base = apiUrl('GET /teacher/lecture/new');
  return quarterChunks(start, end).map((c) => `${base}?page=1&limit=0&start_date_str=${c.start}&end_date_str=${c.end}${tail}`);
}

/** Lectures of every reply, first one kept for each `lecture_id`. */
export function mergeLectures(replies: unknown[]): Lecture[] {
  const seen = new Map<string, Lecture>();
  for (const body of replies) {
    for (const row of lectureRows(body)) {
      const lecture = normaliseLecture(row);
      if (lecture && !seen.has(lecture.id)) seen.set(lecture.id, lecture);
    }
  }
  return [...seen.values()];
}

export type Fetch = (url: string, signal?: AbortSignal) => Promise<unknown>;

const fetchThroughCache: Fetch = (url, signal) => authorisedHttpClient.get(url, { signal }).then((r) => r.data);

export interface LoadResult {
  lectures: Lecture[];
  /** Chunks whose request failed and were left out. */
  failed: number;
}

const dayMs = 86_400_000;
const addDays = (d: Date, n: number) => new Date(d.getTime() + n * dayMs);
export const warmMarginDays = 30;
export const warmTodayDays = 7;

/**
 * One calendar's loader. It remembers the last set of URLs it fetched and answers the same set
 * again from that result unless forced; warming skips URLs already in flight.
 */
export class LectureLoader {
  private lastKey: string | null = null;
  private last: LoadResult | null = null;
  private readonly inFlight = new Set<string>();

  constructor(
    private readonly fetch: Fetch = fetchThroughCache,
    private readonly isOnline: () => boolean = () => connectivity.isOnline(),
  ) {}

  /** Rejects with the first error only when every chunk failed. */
  async load(start: Date, end: Date, scope: LectureScope, { force = false, signal }: { force?: boolean; signal?: AbortSignal } = {}): Promise<LoadResult> {
    const urls = chunkUrls(start, end, scope);
    const key = urls.join('\n');
    if (!force && this.last && key === this.lastKey) return this.last;
    const settled = await Promise.allSettled(urls.map((u) => this.track(u, () => this.fetch(u, signal))));
    const ok = settled.filter((s): s is PromiseFulfilledResult<unknown> => s.status === 'fulfilled').map((s) => s.value);
    if (urls.length > 0 && ok.length === 0) throw (settled[0] as PromiseRejectedResult).reason;
    const result = { lectures: mergeLectures(ok), failed: urls.length - ok.length };
    if (!signal?.aborted) {
      this.lastKey = key;
      this.last = result;
    }
    return result;
  }

  /** Fills the response cache around the view and around today, so the calendar opens offline. */
  warm(viewStart: Date, viewEnd: Date, scope: LectureScope, today: Date = new Date()): string[] {
    if (!this.isOnline()) return [];
    const urls = new Set([
      ...chunkUrls(addDays(viewStart, -warmMarginDays), addDays(viewEnd, warmMarginDays), scope),
      ...chunkUrls(addDays(today, -warmTodayDays), addDays(today, warmTodayDays), scope),
    ]);
    const started: string[] = [];
    for (const url of urls) {
      if (this.inFlight.has(url)) continue;
      started.push(url);
      this.track(url, () => this.fetch(url)).catch(() => undefined);
    }
    return started;
  }

  private async track<T>(url: string, run: () => Promise<T>): Promise<T> {
    this.inFlight.add(url);
    try {
      return await run();
    } finally {
      this.inFlight.delete(url);
    }
  }
}

/** Minutes after midnight of a lecture's start in local time, or null when unreadable. */
function startMinutes(l: Lecture): number | null {
  const d = new Date(l.start);
  return Number.isNaN(d.getTime()) ? null : d.getHours() * 60 + d.getMinutes();
}

const clock = (minutes: number) => `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}:00`;

export const emptyDayStart = '06:00:00';
export const dayEnd = '24:00:00';
export const slotDuration = '00:05:00';
export const slotLabelInterval = '00:30:00';

/** The first slot shown: half an hour before the earliest start, rounded to a half hour. */
export function firstSlot(lectures: Lecture[]): string {
  const starts = lectures.map(startMinutes).filter((m): m is number => m !== null);
  if (starts.length === 0) return emptyDayStart;
  const earliest = Math.min(...starts);
  let hour = Math.floor(earliest / 60);
  const m = earliest % 60;
  if (m >= 45) hour += 1;
  const minute = m < 15 ? 0 : m < 45 ? 30 : 0;
  return clock(Math.max(0, hour * 60 + minute - 30));
}
