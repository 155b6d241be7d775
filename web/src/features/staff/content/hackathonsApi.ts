// Hackathons for staff: create, update, delete, the status switch and the per-student results.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { attemptStatus, type AttemptStatus, type Hackathon } from '@/features/hackathons';
import type { BankQuestion } from '@/features/practice';
import { resultHrefFor } from '@/features/hackathons/links';

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

export const isActive = (h: Hackathon): boolean => (h.raw.is_active === undefined ? true : truthy(h.raw.is_active));

export interface HackathonFields {
  school: string | null;
  name: string;
  description: string;
  /** datetime-local values; both empty is "always open". */
  start: string;
  end: string;
  allowedTime: number | '';
  allowedCount: number | '';
  problems: Pick<BankQuestion, 'id' | 'name'>[];
}

export const requiredFieldsText = 'Please fill all the required fields and select at least one problem';

export function hackathonFieldsError(f: HackathonFields): string | null {
  if (!f.name.trim() || !f.description.trim() || !(Number(f.allowedTime) > 0) || !(Number(f.allowedCount) > 0) || !f.problems.length) return requiredFieldsText;
  if (Boolean(f.start) !== Boolean(f.end)) return requiredFieldsText;
  if (f.start && f.end && new Date(f.end).getTime() <= new Date(f.start).getTime()) return 'The end must be after the start';
  return null;
}

const isoOf = (local: string) => (local ? new Date(local).toISOString() : '');
/** A stored time as a datetime-local value in the user's zone. */
export function localOf(v: string | null): string {
  if (!v) return '';
  const d = new Date(v);
  if (Number.isNaN(d.getTime())) return '';
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
}

export function hackathonBody(f: HackathonFields) {
  return {
    ...(f.school ? { school_id: Number.isFinite(Number(f.school)) ? Number(f.school) : f.school } : {}),
    name: f.name.trim(),
    description: f.description.trim(),
    start_time: isoOf(f.start),
    end_time: isoOf(f.end),
    allowed_time: Number(f.allowedTime),
    allowed_count: Number(f.allowedCount),
    questions: JSON.stringify(f.problems.map((p) => p.id)),
    question_list: JSON.stringify(f.problems.map((p) => p.name)),
  };
}

export function fieldsOf(h: Hackathon): HackathonFields {
  const count = Number(h.raw.allowed_count);
  return {
    school: h.raw.school_id === undefined || h.raw.school_id === null ? null : String(h.raw.school_id),
    name: h.name,
    description: h.description,
    start: localOf(h.start_time),
    end: localOf(h.end_time),
    allowedTime: h.allowed_time || '',
    allowedCount: Number.isFinite(count) && count > 0 ? count : '',
    problems: h.questions.map((id, i) => ({ id, name: h.question_list[i] ?? `Problem ${id}` })),
  };
}

export async function createHackathon(f: HackathonFields): Promise<void> {
  await authorisedHttpClient.post(apiUrl('POST /hackathon/create'), hackathonBody(f));
}

export async function updateHackathon(id: string | number, f: HackathonFields): Promise<void> {
  await authorisedHttpClient.patch(apiUrl('PATCH /hackathon/update'), { id, ...hackathonBody(f) });
}

export async function setHackathonActive(id: string | number, active: boolean): Promise<void> {
  await authorisedHttpClient.patch(apiUrl('PATCH /hackathon/update'), { id, is_active: active });
}

export async function deleteHackathon(id: string | number): Promise<void> {
  await authorisedHttpClient.delete(apiUrl('DELETE /hackathon/delete/{}', id));
}

export interface StudentResult {
  key: string;
  name: string;
  email: string;
  attachmentId: string | null;
  status: AttemptStatus;
  correct: number | null;
}

export interface HackathonResults {
  students: StudentResult[];
  registered: number;
  attempted: number;
}

export function readResults(body: unknown): HackathonResults {
  const b = isObject(body) ? body : {};
  const data = b.Data ?? b.data ?? [];
  const rows = (Array.isArray(data) ? data : isObject(data) ? [data] : []).filter(isObject);
  const students = rows.map((r, i): StudentResult => {
    const attachment = r.attachment_id ?? r.attempt_id;
    const correct = Number(r.correct ?? r.correct_count ?? r.passed);
    return {
      key: String(r.user_id ?? r.id ?? i),
      name: String(r.user_name ?? r.name ?? r.student_name ?? ''),
      email: String(r.email ?? r.user_email ?? ''),
      attachmentId: attachment === undefined || attachment === null || attachment === '' ? null : String(attachment),
      status: attemptStatus({ raw: r }),
      correct: Number.isFinite(correct) ? correct : null,
    };
  });
  const total = Number(b.total_count);
  const attempted = Number(b.attempted_count);
  return {
    students,
    registered: Number.isFinite(total) ? total : students.length,
    attempted: Number.isFinite(attempted) ? attempted : students.filter((s) => s.status !== 'none').length,
  };
}

export async function fetchResults(id: string): Promise<HackathonResults> {
  return readResults((await authorisedHttpClient.get(apiUrl('GET /hackathon/details/{}', id))).data);
}

/** "Attempt rate": the share of registered students who started, a whole percentage. */
export const attemptRate = (r: Pick<HackathonResults, 'registered' | 'attempted'>) => (r.registered > 0 ? Math.round((r.attempted / r.registered) * 100) : 0);

export const staffHackathonHref = {
  open: (id: string | number) => `/panel/hackathon/open_hackathon?hackathonId=${encodeURIComponent(String(id))}`,
  edit: (id: string | number) => `/panel/hackathon/create_hackathon?hackathonId=${encodeURIComponent(String(id))}`,
  results: (id: string | number) => resultHrefFor(0, id),
  create: '/panel/hackathon/create_hackathon',
};
