// Server calls of the attendance and timetable pages that the kit does not already make.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { ScopeOption } from '@/lib/staff/scopes';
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
