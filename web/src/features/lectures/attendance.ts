// The learner's attendance: the summary cards and the mark of each lecture.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { Lecture } from './calendar';

export interface AttendanceCards {
  total_lectures: number;
  total_present: number;
  month_lectures: number;
  month_present: number;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const count = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);

export function attendanceCards(body: unknown): AttendanceCards {
  const outer = isObject(body) ? body : {};
  const b = isObject(outer.data) ? outer.data : outer;
  return { total_lectures: count(b.total_lectures), total_present: count(b.total_present), month_lectures: count(b.month_lectures), month_present: count(b.month_present) };
}

export async function fetchAttendanceCards(semester: string): Promise<AttendanceCards> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /admin/attendence/cards/student'), { params: { sub_cat_id: semester } });
  return attendanceCards(data);
}

/** The cards stay fresh for ten minutes. */
export const cardsFreshMs = 600_000;

/** present / total as a percentage, 0 without lectures. */
export const attendancePercent = (present: number, total: number) => (total > 0 ? (present / total) * 100 : 0);

/** "{p}%" to one decimal. */
export const percentText = (p: number) => `${p.toFixed(1)}%`;

export type AttendanceTone = 'green' | 'yellow' | 'red';

export const attendanceTone = (p: number): AttendanceTone => (p >= 75 ? 'green' : p >= 65 ? 'yellow' : 'red');

export type Mark = 'present' | 'absent' | 'none';

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const falsy = (v: unknown) => v === false || v === 0 || v === '0' || v === 'false';

/** The learner's mark on a lecture: the first record that says present or absent. */
export function lectureMark(lecture: Lecture): Mark {
  for (const a of lecture.attendence) {
    const v = isObject(a) ? a.is_present ?? a.present ?? a.status : a;
    if (truthy(v) || v === 'present') return 'present';
    if (falsy(v) || v === 'absent') return 'absent';
  }
  return 'none';
}

/** Lectures that start later than tomorrow are not shown. */
export function visibleLectures(lectures: Lecture[], now: Date = new Date()): Lecture[] {
  const limit = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 2).getTime();
  return lectures.filter((l) => {
    const t = new Date(l.start).getTime();
    return Number.isFinite(t) && t < limit;
  });
}
