// The calls of the course catalogue.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListQuery, type ListPage } from '@/features/staff/kit/serverList';

export interface CourseRow {
  course_id: number | string;
  title?: string;
  short_description?: string;
  active?: unknown;
  is_free?: unknown;
  price?: unknown;
  published_at?: unknown;
  is_published?: unknown;
  published_revision?: unknown;
  needs_sync?: unknown;
  total_sections?: unknown;
  total_lessons?: unknown;
  sections_count?: unknown;
  lessons_count?: unknown;
  leaf_count?: unknown;
}

/** Which catalogue: the shared institute one, or one campus's college courses. */
export interface CatalogueFilter {
  institute: boolean;
  school: string | null;
  course: string | null;
  semester: string | null;
  state: 'all' | 'active' | 'pending' | 'needs_sync';
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);

export const isActiveCourse = (c: CourseRow) => c.active === true || Number(c.active) === 1;
export const isFreeCourse = (c: CourseRow) => c.is_free === true || Number(c.is_free) === 1 || (c.is_free === undefined && !num(c.price));
export const sectionsOf = (c: CourseRow) => num(c.total_sections ?? c.sections_count);
export const lessonsOf = (c: CourseRow) => num(c.total_lessons ?? c.lessons_count ?? c.leaf_count);

export const catalogueParams = (f: CatalogueFilter) => ({
  is_inst: f.institute ? '1' : '0',
  ...(!f.institute && f.school ? { school_id: f.school } : {}),
  ...(f.course ? { cat_id: f.course } : {}),
  ...(f.semester ? { sub_cat_id: f.semester } : {}),
  ...(f.state === 'active' ? { active: '1' } : f.state === 'pending' ? { active: '0' } : f.state === 'needs_sync' ? { needs_sync: '1' } : {}),
});

export async function fetchCourseList(q: ListQuery, f: CatalogueFilter): Promise<ListPage<CourseRow>> {
  const res = await http.get(apiUrl('GET /admin/coursesv2'), {
    params: { limit: q.limit, offset: (q.page - 1) * q.limit, send_count: '1', ...(q.search ? { q: q.search } : {}), ...catalogueParams(f) },
  });
  const page = listPage<Record<string, unknown>>(res.data, ['total_count', 'count']);
  const rows = page.rows.filter(isObject).map((r) => ({ ...r, course_id: (r.course_id ?? r.id) as number | string }) as CourseRow);
  return { rows, total: page.total };
}

export interface CourseCounts {
  active: number;
  pending: number;
  upToDate: number;
  awaiting: number;
}

export async function fetchCourseCounts(f: CatalogueFilter): Promise<CourseCounts> {
  const res = await http.get(apiUrl('GET /admin/coursesv2/counts'), {
    params: { is_inst: f.institute ? '1' : '0', ...(!f.institute && f.school ? { school_id: f.school } : {}) },
  });
  const d = isObject(res.data) ? (isObject(res.data.data) ? res.data.data : res.data) : {};
  return {
    active: num(d.active ?? d.active_count),
    pending: num(d.pending ?? d.inactive ?? d.pending_count),
    upToDate: num(d.up_to_date ?? d.synced ?? d.live),
    awaiting: num(d.needs_sync ?? d.awaiting_publish ?? d.pending_sync),
  };
}

export const setCourseActive = (id: CourseRow['course_id'], active: boolean) =>
  http.patch(apiUrl('PATCH /admin/coursesv2/'), { active }, { params: { course_id: id } });
export const publishCourse = (id: CourseRow['course_id']) => http.post(apiUrl('POST /admin/coursesv2/sync'), null, { params: { course_id: id } });
export const cloneCourse = (id: CourseRow['course_id'], title: string) =>
  http.post(apiUrl('POST /admin/coursesv2/clone'), { title: title.trim() }, { params: { course_id: id } });
export const deleteCourse = (id: CourseRow['course_id']) => http.delete(apiUrl('DELETE /admin/coursesv2/'), { params: { course_id: id } });

export interface ScopeRow {
  cm_id: number | string;
  course_id?: number | string;
  title: string;
  order: number;
}

/** The courses scoped to one semester, in their order. */
export async function fetchSemesterScopes(semester: string): Promise<ScopeRow[]> {
  const res = await http.get(apiUrl('GET /admin/coursesv2/scopes'), { params: { sub_cat_id: semester } });
  const list = Array.isArray(res.data) ? res.data : Array.isArray(res.data?.data) ? res.data.data : [];
  return (list as unknown[])
    .filter(isObject)
    .map((r) => ({ cm_id: r.cm_id as number | string, course_id: r.course_id as number | string, title: String(r.title ?? r.course_title ?? r.course_id ?? ''), order: num(r.order ?? r.cm_order) }))
    .sort((a, b) => a.order - b.order);
}

export const saveScopeOrder = (semester: string, rows: ScopeRow[]) =>
  http.patch(apiUrl('PATCH /admin/coursesv2/scopes/order'), { sub_cat_id: Number(semester), orders: rows.map((r, i) => ({ cm_id: r.cm_id, order: i + 1 })) });
