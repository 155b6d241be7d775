// Attendance addresses. They double as the cache keys of the offline copies, so they are
// built here only.
import { apiBase } from '@/lib/config';

const v = (x: unknown) => encodeURIComponent(x === undefined || x === null ? '' : String(x));

/** A local calendar date as YYYY-MM-DD; texts are taken as they are. */
export function localDate(d: Date | string): string {
  if (typeof d === 'string') return d;
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

export interface LectureRow {
  lecture_id: string | number;
  category_id?: unknown;
  subcategory_id?: unknown;
  course_id?: unknown;
  coursev2_id?: unknown;
  division_id?: unknown;
  branch_id?: unknown;
  [k: string]: unknown;
}

export const attendanceUrls = (api = apiBase) => ({
  lectureList: (instructorId: number | string, start: Date | string, end: Date | string) =>
    `${api}/teacher/lecture/overall?page=1&limit=-1&start_date_str=${v(localDate(start))}&end_date_str=${v(localDate(end))}&instructor_id=${v(instructorId)}&sub_inst_id=${v(instructorId)}`,
  roster: (l: LectureRow) => {
    const course = l.course_id !== undefined && l.course_id !== null && l.course_id !== '' ? l.course_id : l.coursev2_id;
    let url = `${api}/admin/attendence/students?&branch_id=${v(l.category_id)}&semester_id=${v(l.subcategory_id)}&course_id=${v(course)}&division_id=${v(l.division_id)}&lecture_id=${v(l.lecture_id)}`;
    if (l.branch_id !== undefined && l.branch_id !== null && l.branch_id !== '' && l.branch_id !== 0) url += `&batch_id=${v(l.branch_id)}`;
    return url;
  },
  sheet: (lectureId: string | number) => `${api}/admin/attendence/sheet?lecture_id=${v(lectureId)}`,
  lookup: (lectureId: string | number) =>
    `${api}/teacher/lecture/overall?page=1&limit=-1&id=${v(lectureId)}&start_date_str=1970-01-01&end_date_str=2999-01-01`,
  insert: `${api}/admin/attendence/insert`,
  update: `${api}/admin/attendence`,
});

/** Copies of these kinds belong to the attendance board. */
export const copyPatterns = ['/admin/attendence/students', '/admin/attendence/sheet', '/teacher/lecture/overall'];
