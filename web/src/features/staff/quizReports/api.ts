// Quiz report reads: the students' totals (a page, or every row for the exports) and one
// student's quizzes by course and semester.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage, type ListQuery } from '@/features/staff/kit/serverList';
import type { ScopeOption } from '@/features/staff/kit/scopes';
import { readQuizStudent, readStudentQuiz, type QuizStudent, type StudentQuiz } from './logic';

export interface QuizReportFilter {
  type?: string | null;
  school?: string | null;
  course?: string | null;
  /** "attempted" or "not_attempted". */
  attempt?: string | null;
  search?: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function filterParams(f: QuizReportFilter): Record<string, string> {
  const p: Record<string, string> = {};
  if (f.type) p.type = f.type;
  if (f.school) p.school_id = f.school;
  if (f.course) p.class_id = f.course;
  if (f.attempt) p.attempted = f.attempt === 'attempted' ? 'true' : 'false';
  if (f.search) p.search = f.search;
  return p;
}

async function fetchReport(params: Record<string, unknown>): Promise<ListPage<QuizStudent>> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /quiz/report'), { params });
  const page = listPage<unknown>(data);
  return { rows: page.rows.filter(isObject).map(readQuizStudent), total: page.total };
}

export const fetchQuizReport = (q: ListQuery, f: QuizReportFilter) => fetchReport({ page: q.page, limit: q.limit, ...filterParams({ ...f, search: q.search }) });

/** Every row of the filtered report. */
export const fetchWholeQuizReport = async (f: QuizReportFilter) => (await fetchReport({ limit: -1, ...filterParams(f) })).rows;

export async function fetchStudentQuizzes(student: string, q: ListQuery, course: string | null, semester: string | null): Promise<ListPage<StudentQuiz>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit };
  if (course) params.class_id = course;
  if (semester) params.subject_id = semester;
  const { data } = await authorisedHttpClient.get(apiUrl('GET /quiz/report/{}', student), { params });
  const page = listPage<unknown>(data);
  return { rows: page.rows.filter(isObject).map(readStudentQuiz), total: page.total };
}

function optionsOf(body: unknown, lists: string[], ids: string[], names: string[]): ScopeOption[] {
  const holders = isObject(body) ? [body, isObject(body.data) ? body.data : {}] : [];
  let rows: unknown[] = Array.isArray(body) ? body : [];
  for (const h of holders) for (const n of lists) if (!rows.length && Array.isArray(h[n])) rows = h[n] as unknown[];
  const first = (r: Record<string, unknown>, keys: string[]) => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');
  return rows.filter(isObject).map((r) => ({ value: String(first(r, ids) ?? ''), label: String(first(r, names) ?? first(r, ids) ?? '') })).filter((o) => o.value !== '');
}

/** The student's courses. */
export async function fetchStudentCourses(student: string): Promise<ScopeOption[]> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /user/categories/{}', student));
  return optionsOf(data, ['categories', 'classes', 'data'], ['id', 'category_id', 'class_id'], ['name', 'class_name', 'category_name']);
}

export async function fetchCourseSemesters(course: string): Promise<ScopeOption[]> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /admin/subjects'), { params: { class_id: course, limit: -1 } });
  return optionsOf(data, ['subjects', 'data'], ['id', 'subject_id', 'sub_category_id'], ['name', 'subject_name', 'sub_category_name']);
}
