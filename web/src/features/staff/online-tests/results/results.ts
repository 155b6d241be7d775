// The attempts of one test as staff see them: the roster rows, who may declare results and
// grant attempts, the extra-attempt replies, the export rows and the calls behind them.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { listPage } from '@/features/staff/kit/serverList';
import { permissionTable, type PermissionUser } from '@/features/staff/kit/permissions';
import { flag, isObject, num, text } from '@/features/online-tests/testData';
import { serverId, type ServerId } from '@/features/online-tests/serverId';
import { decodeTestText } from '@/features/online-tests/text';
import { scoreOf } from '@/features/online-tests/results/results';
import { formatTestDate } from '@/features/online-tests/dates';
import { readTestSummary, type TestSummary } from '../records';
import type { RegradeClient } from '../regrade';

export const resultsKey = (testId: string) => ['test-results', testId] as const;
export const attemptPageSizes = [10, 30, 50] as const;

// ---- the roster

export interface AttemptRow {
  userId: string;
  /** The ids in the type the server sent them, for the requests that carry them back. */
  userServerId: ServerId;
  attemptServerId: ServerId;
  name: string;
  email: string;
  enrollment: string;
  roll: string;
  course: string;
  semester: string;
  /** Every attempt of the student, oldest first. */
  attemptIds: string[];
  /** The attempt the row shows; '' without one. */
  attemptId: string;
  /** Set on a re-attempt row: the attempt the new one follows. */
  oldAttemptId: string;
  attemptNumber: number;
  attemptsUsed: number;
  obtained: number;
  /** The attempt's total marks; null when it carries none. */
  total: number | null;
  completed: boolean;
  evaluated: boolean;
  updatedAt: string;
}

const first = (r: Record<string, unknown>, keys: string[]): unknown => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');
const ids = (v: unknown): string[] =>
  (Array.isArray(v) ? v : typeof v === 'string' ? v.split(',') : []).map((x) => text(x).trim()).filter((x) => x !== '' && x !== '0');

export function readAttemptRow(raw: unknown): AttemptRow | null {
  if (!isObject(raw)) return null;
  const r = isObject(raw.TestAttemptOverview) ? { ...raw, ...raw.TestAttemptOverview } : raw;
  const rawUser = first(r, ['user_id', 'ta_user_id', 'id']);
  const userId = text(rawUser);
  if (!userId) return null;
  const rawAttempt = first(r, ['ta_id', 'attempt_id']);
  const attemptId = text(rawAttempt);
  const attemptIds = ids(r.attempt_ids);
  if (attemptId && !attemptIds.includes(attemptId)) attemptIds.push(attemptId);
  const name =
    decodeTestText(first(r, ['student_name', 'user_name', 'name'])) ||
    [text(first(r, ['first_name', 'UserFirstName'])), text(first(r, ['last_name', 'UserLastName']))].map((s) => s.trim()).filter(Boolean).join(' ');
  const total = first(r, ['ta_total_marks', 'total_marks']);
  return {
    userId,
    userServerId: serverId(rawUser),
    attemptServerId: serverId(rawAttempt),
    name,
    email: text(first(r, ['email', 'user_email'])),
    enrollment: text(first(r, ['enrollment_no', 'enrollment_number', 'enrolment_no'])),
    roll: text(first(r, ['roll_no', 'roll_number'])),
    course: decodeTestText(first(r, ['category_name', 'course_name', 'course'])),
    semester: decodeTestText(first(r, ['sub_category_name', 'semester_name', 'semester'])),
    attemptIds,
    attemptId,
    oldAttemptId: text(first(r, ['old_attempt_id', 'ta_old_attempt_id', 'previous_attempt_id'])),
    attemptNumber: num(first(r, ['ta_attempt_number', 'attempt_number'])) || (attemptId ? Math.max(1, attemptIds.indexOf(attemptId) + 1) : 0),
    attemptsUsed: num(first(r, ['attempts_used', 'total_attempts'])) || attemptIds.length,
    obtained: num(first(r, ['ta_obtained_marks', 'obtained_marks'])),
    total: total === undefined ? null : num(total),
    completed: flag(first(r, ['ta_is_completed', 'is_completed'])),
    evaluated: flag(first(r, ['ta_is_evaluated', 'is_evaluated'])),
    updatedAt: text(first(r, ['ta_updated_at', 'updated_at'])),
  };
}

export function readAttemptsPage(body: unknown): { rows: AttemptRow[]; total: number } {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const page = listPage<unknown>(Array.isArray(inner.attempts) ? { ...inner, data: inner.attempts } : body);
  const rows = page.rows.map(readAttemptRow).filter((r): r is AttemptRow => r !== null);
  return { rows, total: Math.max(page.total, rows.length) };
}

/** A graded attempt's verdict against the test's pass mark; null while there is none. */
export function passWord(row: AttemptRow, test: Pick<TestSummary, 'totalMarks' | 'passingPercentage'>): 'PASS' | 'FAIL' | null {
  if (!row.attemptId || !row.completed || !row.evaluated) return null;
  const s = scoreOf(row.obtained, row.total ?? test.totalMarks, test.passingPercentage);
  return s.passed === null ? null : s.passed ? 'PASS' : 'FAIL';
}

// ---- the test

export interface ResultTest extends TestSummary {
  declared: boolean;
}

export function readResultTest(body: unknown, id: string): ResultTest {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : outer;
  const r = isObject(inner.test) ? inner.test : isObject(inner.overview) ? inner.overview : inner;
  return { ...readTestSummary(body, id), declared: flag(r.ot_result_declared ?? r.result_declared) };
}

// ---- who may do what

/** Declaring results, regrading and granting attempts: roles 1, 4 and 8, and employees granted `results` "declare". */
export function mayDeclareResults(user: PermissionUser | null | undefined): boolean {
  const role = Number(user?.role_id);
  if ([1, 4, 8].includes(role)) return true;
  return role > 5 && (permissionTable(user?.issued_certificates).results ?? []).includes('declare');
}

// ---- extra attempts

export interface ExtraAttempts {
  /** The actions exist only when the server turned them on with a maximum above 0. */
  offered: boolean;
  maximum: number;
  /** Student id → the granted maximum of attempts. */
  grants: Map<string, number>;
}

export function readExtraAttempts(body: unknown): ExtraAttempts {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) ? outer.data : outer;
  const maximum = num(r.maximum_attempts);
  const grants = new Map<string, number>();
  for (const g of Array.isArray(r.grants) ? r.grants : []) {
    if (isObject(g) && text(g.tea_user_id)) grants.set(text(g.tea_user_id), num(g.tea_max_attempts));
  }
  return { offered: r.enabled === true && maximum > 0, maximum, grants };
}

/** The student still holds an extra attempt: the granted maximum exceeds the attempts used. */
export const holdsExtraAttempt = (extra: ExtraAttempts, row: Pick<AttemptRow, 'userId' | 'attemptsUsed'>): boolean =>
  (extra.grants.get(row.userId) ?? 0) > row.attemptsUsed;

export const extraStatusWords: Record<string, string> = {
  granted: 'One more attempt allowed',
  already_granted: 'Already had an extra attempt',
  not_needed: 'Not needed: attempts are still left',
  not_found: 'Student not found for this test',
};

export interface GrantReport {
  heading: 'Re-attempt allowed' | 'No change';
  lines: string[];
}

/** The per-student lines of a grant reply, under their heading. */
export function grantReport(body: unknown, names: Map<string, string>): GrantReport {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : outer;
  const list = [inner.results, outer.results, inner.data, outer.data].find(Array.isArray) as unknown[] | undefined;
  const items = (list ?? []).filter(isObject);
  const lines = items.map((it) => {
    const id = text(it.user_id ?? it.tea_user_id);
    const name = text(it.name ?? it.student_name).trim() || names.get(id) || `Student ${id}`;
    const status = text(it.status);
    const said = text(it.message).trim() || extraStatusWords[status] || status;
    return `${name}: ${said} (used ${num(it.used ?? it.attempts_used)} of ${num(it.allowed ?? it.max_attempts ?? it.tea_max_attempts)})`;
  });
  if (lines.length === 0) lines.push('No result was returned.');
  return { heading: items.some((it) => text(it.status) === 'granted') ? 'Re-attempt allowed' : 'No change', lines };
}

export function removalReport(body: unknown, name: string): { heading: string; line: string } {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) ? outer.data : outer;
  return flag(r.removed)
    ? { heading: 'Extra attempt removed', line: `${name} no longer has the extra attempt.` }
    : { heading: 'No change', line: `${name} had no extra attempt to remove.` };
}

// ---- exports

export type ExportStatus = 'Completed' | 'Submitted — grading' | 'Not submitted' | 'Not Attempted' | 'Pending';

export function exportStatus(row: AttemptRow): ExportStatus {
  if (row.attemptIds.length === 0 && !row.attemptId) return 'Not Attempted';
  if (row.oldAttemptId) return row.completed ? 'Completed' : 'Pending';
  if (row.completed && row.evaluated) return 'Completed';
  return row.completed ? 'Submitted — grading' : 'Not submitted';
}

/** The PDF's fonts lack the dash. */
export const pdfStatus = (s: ExportStatus): string => s.replace(' — ', ' - ');

export const stillGrading = (rows: AttemptRow[]) => rows.filter((r) => exportStatus(r) === 'Submitted — grading').length;
export const gradingQuestion = (n: number) => (n === 1 ? '1 paper is still being graded' : `${n} papers are still being graded`);
export const gradingNote =
  'Their marks will show as "-" (Submitted — grading) in this export. Wait a few minutes and export again for the final marks, or export now.';

export const exportColumns = ['ID', 'Student Name', 'Email', 'Enrollment No.', 'Roll No.', 'Course', 'Semester', 'Status', 'Score', 'Max Score', 'Date'] as const;

export function exportRows(rows: AttemptRow[], test: Pick<TestSummary, 'totalMarks'>): string[][] {
  return rows.map((r, i) => {
    const status = exportStatus(r);
    const attempted = status !== 'Not Attempted';
    return [
      String(i + 1),
      r.name || '-',
      r.email || '-',
      r.enrollment || '-',
      r.roll || '-',
      r.course || '-',
      r.semester || '-',
      status,
      status === 'Completed' ? r.obtained.toFixed(2) : '-',
      (attempted && r.total !== null ? r.total : test.totalMarks).toFixed(2),
      (attempted && formatTestDate(r.updatedAt)) || '-',
    ];
  });
}

/** A title as a file name part; nothing left gives "Untitled". */
export function fileTitle(title: string): string {
  const cleaned = title.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, ' ').trim().replace(/\s+/g, '_');
  return cleaned || 'Untitled';
}

export const exportTitle = (title: string) => `Test Results for ${title.trim() || 'Untitled'}`;

// ---- calls

export interface AttemptFilter {
  school?: string | null;
  course?: string | null;
  semester?: string | null;
}

export async function fetchAttempts(testId: string, page: number, limit: number, f: AttemptFilter) {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/attempts/'), {
    params: {
      test_id: testId, page, limit,
      ...(f.school ? { school_id: f.school } : {}),
      ...(f.course ? { category_id: f.course } : {}),
      ...(f.semester ? { sub_category_id: f.semester } : {}),
    },
  });
  return readAttemptsPage(res.data);
}

const exportPageSize = 100;
const exportMaxPages = 500;

/** Every attempt under the filter, page after page. */
export async function fetchAllAttempts(testId: string, f: AttemptFilter): Promise<AttemptRow[]> {
  const rows: AttemptRow[] = [];
  for (let page = 1; page <= exportMaxPages; page++) {
    const got = await fetchAttempts(testId, page, exportPageSize, f);
    rows.push(...got.rows);
    if (got.rows.length === 0 || rows.length >= got.total) break;
  }
  return rows;
}

export async function fetchResultTest(id: string): Promise<ResultTest> {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/details'), { headers: freshHeaders, params: { test_id: id } });
  return readResultTest(res.data, id);
}

export const setResultDeclared = (id: ServerId, declared: boolean) =>
  authorisedHttpClient.patch(apiUrl('PATCH /test/v2/'), { ot_id: id, ot_result_declared: declared });

export async function fetchExtraAttempts(testId: string): Promise<ExtraAttempts> {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/attempts/extra'), { params: { test_id: testId }, timeout: 30_000 });
  return readExtraAttempts(res.data);
}

export const grantExtraAttempt = (testId: ServerId, userId: ServerId) =>
  authorisedHttpClient.post(apiUrl('POST /test/v2/attempts/extra'), { test_id: testId, user_ids: [userId] });

export const removeExtraAttempt = (testId: ServerId, userId: ServerId) =>
  authorisedHttpClient.delete(apiUrl('DELETE /test/v2/attempts/extra'), { params: { test_id: testId, user_id: userId } });

// regrade progress and pages change on every call: never answered from or kept in the cache
const live = { __skipCacheCheck__: true, __noStore__: true } as Parameters<typeof authorisedHttpClient.get>[1];

export const regradeClient: RegradeClient = {
  start: async (body) => (await authorisedHttpClient.post(apiUrl('POST /test/v2/regrade/async'), body, live)).data,
  status: async (operationId) => (await authorisedHttpClient.get(apiUrl('GET /test/v2/regrade/status'), { ...live, params: { operation_id: operationId } })).data,
  page: async (body, timeoutMs) => (await authorisedHttpClient.post(apiUrl('POST /test/v2/regrade'), body, { ...live, timeout: timeoutMs })).data,
};
