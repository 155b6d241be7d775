// The learner's semesters (GET /user/student/semesters), for the timetable and attendance pickers.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

export interface Semester {
  id: string;
  name: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

export function semesterList(body: unknown): Semester[] {
  const outer = isObject(body) ? body : {};
  const rows = Array.isArray(body) ? body : Array.isArray(outer.data) ? outer.data : Array.isArray(outer.semesters) ? outer.semesters : [];
  const out: Semester[] = [];
  for (const r of rows) {
    if (!isObject(r)) continue;
    const id = r.sub_cat_id ?? r.subcategory_id ?? r.sub_category_id ?? r.id;
    if (id === undefined || id === null || id === '') continue;
    const name = r.sub_cat_name ?? r.subcategory_name ?? r.sub_category_name ?? r.name;
    out.push({ id: String(id), name: typeof name === 'string' && name ? name : `Semester ${id}` });
  }
  return out;
}

export async function fetchSemesters(): Promise<Semester[]> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /user/student/semesters'));
  return semesterList(data);
}

export const semestersKey = ['student-semesters'] as const;
