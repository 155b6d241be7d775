// The calls of the student pages.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { listPage, type ListQuery } from '@/features/staff/kit/serverList';
import { readOrder, type Order } from '@/lib/payments/order';

export interface Student {
  id: number | string;
  first_name?: string;
  last_name?: string;
  email?: string;
  enrollment_no?: string;
  mobile?: string;
  school_id?: number | string;
  /** Course ids the student has (JSON text, an array or one id). */
  category?: unknown;
  branch_id?: number | string | null;
  active?: boolean | number;
  is_demo?: boolean | number;
  other_details?: unknown;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
export const studentName = (s: Student) => [s.first_name, s.last_name].filter(Boolean).join(' ') || s.email || '—';
export const isActive = (s: Student) => s.active === true || Number(s.active) === 1;
const idOf = (r: Record<string, unknown>) => (r.id ?? r.user_id ?? r.student_id) as number | string;

/** The record itself, whether the reply wraps it in `data` or not. */
export function recordOf(body: unknown): Record<string, unknown> | null {
  const r = isObject(body) && isObject(body.data) ? body.data : body;
  return isObject(r) ? r : null;
}

export interface StudentFilter {
  type?: string | null;
  school?: string | null;
  course?: string | null;
  semester?: string | null;
  division?: string | null;
  batch?: string | null;
  noBatch?: boolean;
}

const filterParams = (f: StudentFilter) => ({
  ...(f.type ? { type: f.type } : {}),
  ...(f.school ? { school_id: f.school } : {}),
  ...(f.course ? { category_id: f.course } : {}),
  ...(f.semester ? { sub_category_id: f.semester } : {}),
  ...(f.division ? { division_id: f.division } : {}),
  ...(f.noBatch ? { no_batch: true } : f.batch ? { batch_id: f.batch } : {}),
});

const students = (body: unknown, totalKeys: string[] = []) => {
  const page = listPage<Record<string, unknown>>(body, ['total_students', ...totalKeys]);
  return { rows: page.rows.filter(isObject).map((r) => ({ ...r, id: idOf(r) }) as Student), total: page.total };
};

export async function fetchStudents(q: ListQuery, f: StudentFilter) {
  const res = await authorisedHttpClient.get(apiUrl('GET /user/students'), {
    params: { page: q.page, limit: q.limit, ...(q.search ? { search: q.search } : {}), ...filterParams({ ...f, school: f.school ?? q.school }) },
  });
  return students(res.data);
}

/** Every student of a scope (the transfer pages tick from the whole list). */
export async function fetchAllStudents(f: StudentFilter): Promise<Student[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /user/students'), { params: { limit: -1, ...filterParams(f) } });
  return students(res.data).rows;
}

export async function fetchCertificateStudents(f: StudentFilter): Promise<Student[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /user/students_certs'), { params: { limit: -1, type: 1, ...filterParams(f) } });
  return students(res.data).rows;
}

/** The student opened for editing, read from the server while online. */
export async function fetchStudent(id: string): Promise<Student | null> {
  const r = recordOf((await authorisedHttpClient.get(apiUrl('GET /user/{}', id), { headers: freshHeaders })).data);
  return r ? ({ ...r, id: idOf(r) ?? id } as Student) : null;
}

export const setStudentActive = (id: Student['id'], active: boolean) => authorisedHttpClient.patch(apiUrl('PATCH /user/status/{}', id), { active });
export const deleteStudent = (id: Student['id']) => authorisedHttpClient.delete(apiUrl('DELETE /user/{}', id));

/** The id of a user the server just made. */
export function createdId(body: unknown): string | null {
  const r = recordOf(body);
  const id = r ? (r.id ?? r.user_id ?? r.student_id ?? (isObject(r.user) ? r.user.id : undefined)) : undefined;
  return id === undefined || id === null || id === '' ? null : String(id);
}

export interface NewStudent {
  first_name: string;
  last_name?: string;
  email: string;
  password?: string;
  school_id: unknown;
  category_id?: string;
  sub_category_ids?: string[];
  is_demo?: boolean;
  other_details?: string;
}
export const createStudent = (s: NewStudent) => authorisedHttpClient.post(apiUrl('POST /user/student'), s);

export const updateStudent = (id: Student['id'], change: Record<string, unknown>) => authorisedHttpClient.patch(apiUrl('PATCH /user/{}', id), change);

/** Sets a student's divisions and batches. */
export const setStudentDivisions = (id: string, divisions: string[], batches: string[]) =>
  authorisedHttpClient.post(apiUrl('POST /admin/categories/divisions/student/update'), { division_ids: divisions, batch_ids: batches }, { params: { student_id: id } });

export interface UploadReply {
  success: number;
  failed: number;
  records: { email: string; reason: string }[];
}

export async function uploadStudents(school: string, form: FormData): Promise<UploadReply> {
  const res = await authorisedHttpClient.post(apiUrl('POST /user/upload/{}', school), form);
  const r = recordOf(res.data) ?? {};
  const records = Array.isArray(r.failed_records) ? r.failed_records.filter(isObject) : [];
  return {
    success: Number(r.success_count) || 0,
    failed: Number(r.failed_count) || records.length,
    records: records.map((x) => ({ email: String(x.email ?? ''), reason: String(x.reason ?? '') })),
  };
}

/** The monthly price of a course at an institute; null when it has none. */
export async function fetchCoursePrice(course: string, school: string): Promise<number | null> {
  const res = await authorisedHttpClient.get(apiUrl('GET /admin/categories/price'), { params: { cat_id: course, scl_id: school } });
  const r = recordOf(res.data);
  const raw = r ? (r.price ?? r.amount) : undefined;
  const n = Number(raw);
  return raw !== undefined && raw !== null && raw !== '' && Number.isFinite(n) && n > 0 ? n : null;
}

export type { Order };

export async function createOrder(body: { category_id: string; no_of_months: number; discount: number; student_credit: 0 }): Promise<Order> {
  const res = await authorisedHttpClient.post(apiUrl('POST /payments/order'), body);
  return readOrder(res.data);
}

export const recordPayment = (body: Record<string, unknown>) => authorisedHttpClient.post(apiUrl('POST /payments/final'), body);
export const assignCourse = (body: { student_id: string; classes: string; subjects: string; batch_start_date: string }) =>
  authorisedHttpClient.post(apiUrl('POST /admin/categories/assign'), body);

/** Course ids in a student's `category` (JSON text, an array, or one id). */
export function courseIds(raw: unknown): string[] {
  let v = raw;
  if (typeof raw === 'string') {
    try {
      v = JSON.parse(raw);
    } catch {
      return raw.split(',').map((s) => s.trim()).filter(Boolean);
    }
  }
  if (Array.isArray(v)) return v.map((x) => String(isObject(x) ? (x.id ?? x.category_id) : x));
  return v === undefined || v === null || v === '' ? [] : [String(v)];
}

export const moveStudents = (ids: Student['id'][], params: { school_id?: string; division_id: string; branch_id?: string }) =>
  authorisedHttpClient.post(apiUrl('POST /admin/categories/divisions/student/update/bulk'), { student_ids: ids }, { params });

export interface CertificateRecord {
  user_id: Student['id'];
  user_name: string;
  certificate_subject_id: string;
  certificate_subject: string;
}
/** Returns the records the server did not generate. */
export async function createCertificates(records: CertificateRecord[], duration: number): Promise<Record<string, unknown>[]> {
  const res = await authorisedHttpClient.post(apiUrl('POST /certificate/create_bulk'), { records, duration });
  const body = res.data;
  const list = isObject(body) ? (Array.isArray(body.data) ? body.data : Array.isArray(body.failed_records) ? body.failed_records : []) : Array.isArray(body) ? body : [];
  return list.filter(isObject);
}

// Divisions and batches of the "Manage Student Divisions" panel.
export const addDivisions = (scope: { school: string; course: string; semester: string }, names: string[]) =>
  authorisedHttpClient.post(apiUrl('POST /admin/categories/divisions/batch_insert'), {
    school_id: scope.school,
    category_id: scope.course,
    sub_category_id: scope.semester,
    names,
  });
export const renameDivision = (id: string, name: string) => authorisedHttpClient.patch(apiUrl('PATCH /admin/categories/divisions/update'), null, { params: { id, name } });
export const deleteDivision = (id: string) => authorisedHttpClient.delete(apiUrl('DELETE /admin/categories/divisions/delete'), { params: { id } });
export const addBatch = (division: string, name: string) => authorisedHttpClient.post(apiUrl('POST /admin/categories/divisions/batch'), { division_id: division, name });
export const renameBatch = (id: string, name: string) => authorisedHttpClient.patch(apiUrl('PATCH /admin/categories/divisions/batch'), { id, name });
export const deleteBatch = (id: string) => authorisedHttpClient.delete(apiUrl('DELETE /admin/categories/divisions/batch'), { params: { id } });

export async function fetchReport(id: string): Promise<unknown> {
  return (await authorisedHttpClient.get(apiUrl('GET /user/student/report/{}', id))).data;
}
