// Server calls of the attendance and timetable pages that the kit does not already make.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { ScopeOption } from '@/features/staff/kit/scopes';
import { fetchInstructors, fullName, text } from '../organisation/api';

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const pick = (r: Record<string, unknown>, keys: string[]) => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');

/** Every instructor (GET /user/teachers?limit=-1) as picker options. */
export async function fetchTeacherOptions(): Promise<ScopeOption[]> {
  const { rows } = await fetchInstructors({ page: 1, limit: -1 }, null);
  return rows.map((r) => ({ value: text(pick(r, ['user_id', 'id'])), label: fullName(r) })).filter((o) => o.value !== '');
}

/** The subjects (courses) taught in a semester. */
export async function fetchSubjectOptions(semester: string): Promise<ScopeOption[]> {
  const { data } = await http.get(apiUrl('GET /admin/courses/dropdown/'), { params: { subject: semester } });
  const list = Array.isArray(data) ? data : isObject(data) ? [data.data, data.courses, isObject(data.data) ? data.data.courses : null].find(Array.isArray) ?? [] : [];
  return (list as unknown[]).filter(isObject)
    .map((r) => ({ value: text(pick(r, ['id', 'course_id', 'coursev2_id'])), label: text(pick(r, ['title', 'course_title', 'name'])) }))
    .filter((o) => o.value !== '');
}

type Body = Record<string, unknown>;
export const createLecture = (body: Body) => http.post(apiUrl('POST /teacher/lecture'), body);
export const updateLecture = (query: string, body: Body) => http.patch(`${apiUrl('PATCH /teacher/lecture')}?${query}`, body);
export const deleteLecture = (query: string) => http.delete(`${apiUrl('DELETE /teacher/lecture')}?${query}`);

export const lecturePageSize = 20;

export interface RecordFilters {
  school?: string | null;
  course?: string | null;
  semester?: string | null;
  division?: string | null;
  batch?: string | null;
  faculty?: string | null;
  date?: string | null;
  status?: string | null;
}

const set = (v: unknown) => v !== undefined && v !== null && v !== '';

/** One page of the lecture records (GET /teacher/lecture/overall, 20 at a time). */
export async function fetchLecturePage(page: number, f: RecordFilters): Promise<unknown[]> {
  const params: Record<string, unknown> = { page, limit: lecturePageSize };
  const add = (k: string, v: unknown) => {
    if (set(v)) params[k] = v;
  };
  add('school_id', f.school);
  add('category_id', f.course);
  add('subcategory_id', f.semester);
  add('division_id', f.division);
  add('branch_id', f.batch);
  add('instructor_id', f.faculty);
  if (set(f.date)) {
    params.start_date_str = f.date;
    params.end_date_str = f.date;
  }
  add('status', f.status);
  const { data } = await http.get(apiUrl('GET /teacher/lecture/overall'), { params });
  return Array.isArray(data) ? data : isObject(data) && Array.isArray(data.data) ? data.data : [];
}

/** The student summary of a semester (GET /admin/attendence/list). */
export async function fetchStudentSummary(f: RecordFilters): Promise<Record<string, unknown>[]> {
  const params: Record<string, unknown> = { page: 1, limit: -1, sub_cat_id: f.semester };
  if (set(f.division)) params.division_id = f.division;
  if (set(f.batch)) params.branch_id = f.batch;
  const { data } = await http.get(apiUrl('GET /admin/attendence/list'), { params });
  const list = Array.isArray(data) ? data : isObject(data) ? [data.data, data.students, isObject(data.data) ? data.data.data : null].find(Array.isArray) ?? [] : [];
  return (list as unknown[]).filter(isObject);
}

/** A lecture's students with the server's marks (roster and sheet). */
export async function fetchLectureStudents(rosterUrl: string, sheetUrl: string): Promise<[unknown, unknown]> {
  const [roster, sheet] = await Promise.all([http.get(rosterUrl), http.get(sheetUrl).catch(() => ({ data: { data: [] } }))]);
  return [roster.data, sheet.data];
}

export const insertMarks = (items: Record<string, unknown>[]) => http.post(apiUrl('POST /admin/attendence/insert'), items);
/** One saved mark changed at once; the reason goes only with an absence. */
export const changeMark = (id: string, present: boolean, reason: string) =>
  http.patch(apiUrl('PATCH /admin/attendence'), null, { params: { id, is_present: present, ...(!present && reason.trim() ? { reason: reason.trim() } : {}) } });
