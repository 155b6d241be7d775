// The attendance board's view of a lecture: its marking state, and the rows the offline copies
// and the pending store are keyed by.
import type { LectureSummary } from '@/lib/results/attendanceStorage';
import { isInstructor } from '@/lib/results/attendanceCopies';
import type { LectureRow } from '@/lib/results/attendanceUrls';
import type { Lecture } from './calendar';

export type BoardState = 'marked' | 'waiting' | 'queued' | 'failed' | 'unmarked';

export const boardStateText: Record<BoardState, string> = {
  marked: 'Marked',
  waiting: 'Marked offline, waiting to sync',
  queued: 'Queued',
  failed: 'Sync failed',
  unmarked: 'Not marked yet',
};

export const boardStateTone = { marked: 'success', waiting: 'warning', queued: 'info', failed: 'danger', unmarked: 'neutral' } as const;

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** Present and absent counts of the marks the server sent with the lecture. */
export function serverCounts(lecture: Pick<Lecture, 'attendence'>): { present: number; absent: number } {
  let present = 0;
  for (const a of lecture.attendence) if (truthy(a && typeof a === 'object' ? (a as Record<string, unknown>).is_present : a)) present++;
  return { present, absent: lecture.attendence.length - present };
}

/**
 * Marks still on this computer are newer than the server's: set aside ones show as failed; the
 * rest are queued while an upload runs and waiting otherwise.
 */
export function boardState(lecture: Pick<Lecture, 'attendence'>, local: LectureSummary | undefined, uploading: boolean): BoardState {
  if (local && local.total > 0) {
    if (local.status === 'failed') return 'failed';
    return uploading ? 'queued' : 'waiting';
  }
  return lecture.attendence.length > 0 ? 'marked' : 'unmarked';
}

export type RecordAction = 'Mark' | 'Edit' | 'View';

/**
 * The action "Attendance Records" offers for a lecture: its own instructor (or substitute), being one
 * of the instructors who mark attendance, marks a lecture that has begun or edits the marks it has;
 * everyone else, and lectures still to come, view.
 */
export function recordAction(
  lecture: Pick<Lecture, 'attendence' | 'start' | 'instructor_id' | 'sub_instructor_id'>,
  user: { role_id?: unknown; sub_role_id?: unknown; user_id?: unknown },
  now: number,
): RecordAction {
  const me = str(user.user_id);
  const own = isInstructor(user.role_id, user.sub_role_id) && me !== '' && (str(lecture.instructor_id) === me || str(lecture.sub_instructor_id) === me);
  const begun = Date.parse(lecture.start) <= now;
  if (!own || !begun) return 'View';
  return lecture.attendence.length > 0 ? 'Edit' : 'Mark';
}

/** The lecture as the offline copies address it. */
export const lectureRow = (l: Lecture): LectureRow => ({
  lecture_id: l.id,
  category_id: l.class_id,
  subcategory_id: l.subject_id,
  course_id: l.course_id,
  division_id: l.division_id,
  branch_id: l.branch_id,
});

export interface RosterStudent {
  student_id: number;
  student_name: string;
  roll_no: string;
  enrollment_no: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

/** Students of a roster reply (`data`, `students` or a bare array). */
export function rosterStudents(body: unknown): RosterStudent[] {
  const holder = isObject(body) ? body : {};
  const list = Array.isArray(body) ? body : Array.isArray(holder.data) ? holder.data : Array.isArray(holder.students) ? holder.students : isObject(holder.data) && Array.isArray(holder.data.students) ? holder.data.students : [];
  return list.filter(isObject).map((r) => ({
    student_id: Number(r.student_id ?? r.user_id ?? r.id),
    student_name: str(r.student_name ?? r.name ?? [r.first_name, r.last_name].filter(Boolean).join(' ')),
    roll_no: str(r.roll_no),
    enrollment_no: str(r.enrollment_no),
  })).filter((s) => Number.isFinite(s.student_id));
}

export interface SheetMark {
  is_present: boolean;
  reason: string;
  attendence_id: string;
}

/** The server's marks of a lecture by student id; a reason counts only when valid. */
export function sheetMarks(body: unknown): Map<number, SheetMark> {
  const rows = isObject(body) && Array.isArray(body.data) ? body.data : [];
  const out = new Map<number, SheetMark>();
  for (const r of rows.filter(isObject)) {
    const reason = typeof r.reason === 'string' ? r.reason : isObject(r.reason) && r.reason.Valid === true ? str(r.reason.String) : '';
    out.set(Number(r.student_id), { is_present: truthy(r.is_present), reason, attendence_id: str(r.attendence_id) });
  }
  return out;
}

export interface Marking {
  present: boolean | null;
  reason: string;
}

/** Students whose mark differs from where it started. */
export function changedStudents(start: Map<number, Marking>, now: Map<number, Marking>): number[] {
  const out: number[] = [];
  for (const [id, m] of now) {
    if (m.present === null) continue;
    const s = start.get(id);
    const reason = m.present ? '' : m.reason.trim();
    const was = s && s.present !== null ? (s.present ? '' : s.reason.trim()) : null;
    if (!s || s.present !== m.present || was !== reason) out.push(id);
  }
  return out;
}
