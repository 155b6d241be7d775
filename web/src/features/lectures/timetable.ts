// The staff timetable's lecture form: its checks, the body it posts and the series queries.
import { can, type PermissionUser } from '@/features/staff/kit/permissions';
import type { Lecture } from './calendar';

export const frequencies = [
  { value: 'DAILY', label: 'Daily' },
  { value: 'WEEKLY', label: 'Weekly' },
  { value: 'BI_WEEKLY', label: 'Every two weeks' },
  { value: 'MONTHLY', label: 'Monthly' },
] as const;
export type Frequency = (typeof frequencies)[number]['value'];

export const minLectureMs = 30 * 60_000;

export const texts = {
  fillAll: 'Please fill all fields',
  instructor: 'Please select instructor',
  badDate: 'Invalid date format. Please enter a valid date and time.',
  endBeforeStart: 'End time must be after start time.',
  tooShort: 'Lecture must be at least 30 minutes long.',
  cloneEnd: 'Please select end time for clone interval',
  notYours: "You cannot edit someone else's lecture.",
} as const;

export interface Named {
  id: string | null;
  name?: string;
}

export interface LectureFormValues {
  school: Named;
  course: Named;
  semester: Named;
  division: Named;
  batch: Named;
  subject: Named;
  instructor: Named;
  substitute: Named;
  start: Date | null;
  end: Date | null;
  description: string;
  cloning: boolean;
  frequency: Frequency;
  endsOn: Date | null;
  forever: boolean;
}

const filled = (n: Named) => n.id !== null && n.id !== '';
const validDate = (d: Date | null): d is Date => d instanceof Date && !Number.isNaN(d.getTime());

/** The first check the form fails, in the order the user is told, or null. */
export function checkLecture(v: LectureFormValues): string | null {
  if (![v.school, v.course, v.semester, v.division, v.subject].every(filled) || v.start === null || v.end === null || !v.description.trim()) return texts.fillAll;
  if (!filled(v.instructor)) return texts.instructor;
  if (!validDate(v.start) || !validDate(v.end)) return texts.badDate;
  // real instants, so a change of clock on the way cannot hide a short lecture
  const length = v.end.getTime() - v.start.getTime();
  if (length <= 0) return texts.endBeforeStart;
  if (length < minLectureMs) return texts.tooShort;
  if (v.cloning && !v.forever && !validDate(v.endsOn)) return texts.cloneEnd;
  return null;
}

/** The calendar day the user picked as YYYYMMDD, read in local time; "Forever" is 0. */
export function endsOnValue(endsOn: Date | null, forever: boolean): number {
  if (forever || !validDate(endsOn)) return 0;
  return endsOn.getFullYear() * 10_000 + (endsOn.getMonth() + 1) * 100 + endsOn.getDate();
}

const idValue = (n: Named) => (filled(n) ? (Number.isFinite(Number(n.id)) ? Number(n.id) : n.id) : 0);

/** What POST and PATCH /teacher/lecture carry; only call after `checkLecture` passed. */
export function lectureBody(v: LectureFormValues) {
  return {
    college_id: idValue(v.school),
    category_id: idValue(v.course),
    category_name: v.course.name ?? '',
    subcategory_id: idValue(v.semester),
    subcategory_name: v.semester.name ?? '',
    division_id: idValue(v.division),
    division_name: v.division.name ?? '',
    branch_id: idValue(v.batch),
    branch_name: v.batch.name ?? '',
    course_id: idValue(v.subject),
    course_title: v.subject.name ?? '',
    instructor_id: idValue(v.instructor),
    instructor_name: v.instructor.name ?? '',
    sub_inst_id: idValue(v.substitute),
    sub_inst_name: v.substitute.name ?? '',
    start_time: v.start!.toISOString(),
    end_time: v.end!.toISOString(),
    description: v.description.trim(),
    clone_lecture: v.cloning,
    clone_interval: v.cloning ? v.frequency : 'WEEKLY',
    clone_expiration: v.cloning ? endsOnValue(v.endsOn, v.forever) : 0,
  };
}

export type SeriesChoice = 'one' | 'future';

const isSet = (x: unknown) => x !== undefined && x !== null && x !== '' && x !== 0 && x !== '0';

/** Lectures made as a series share a reference id. */
export const inSeries = (l: Pick<Lecture, 'reference_id'>) => isSet(l.reference_id);

/** The query of PATCH or DELETE /teacher/lecture for one lecture or the rest of its series. */
export function seriesQuery(method: 'PATCH' | 'DELETE', l: Pick<Lecture, 'id' | 'reference_id'>, choice: SeriesChoice): string {
  const id = `id=${encodeURIComponent(l.id)}`;
  if (choice === 'one' || !inSeries(l)) return id;
  const ref = `reference_id=${encodeURIComponent(String(l.reference_id))}`;
  return method === 'PATCH' ? `${id}&update_all=true&${ref}` : `${id}&${ref}&update_all=true`;
}

export interface TimetableUser {
  role_id?: unknown;
  user_id?: unknown;
  issued_certificates?: unknown;
}

/** Instructors change only their own lectures; others follow the timetable permission. */
export function mayChange(user: TimetableUser, l: Pick<Lecture, 'instructor_id'>, action: 'edit' | 'delete'): boolean {
  if (Number(user.role_id) === 2) return l.instructor_id !== undefined && l.instructor_id !== null && String(l.instructor_id) === String(user.user_id);
  return can(user as PermissionUser, 'timetable', action);
}

/** Roles 2 to 5 use their own institute; role 2 is always the instructor. */
export const picksInstitute = (role: unknown) => !(Number(role) >= 2 && Number(role) <= 5);
export const picksInstructor = (role: unknown) => Number(role) !== 2;
