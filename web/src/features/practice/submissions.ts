// The learner's earlier submissions of one problem (GET /code/submissions?qid=), newest first.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { languageByName, languageByShort } from './languages';

export interface PastSubmission {
  id: string;
  passed: boolean;
  /** Seconds, when measured. */
  time: number | null;
  language: string;
  code: string;
  submittedAt: string | null;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function passedOf(s: Record<string, unknown>): boolean {
  for (const v of [s.passed, s.is_passed, s.status, s.result]) {
    if (typeof v === 'boolean') return v;
    if (typeof v === 'number') return v === 1;
    if (typeof v === 'string' && v) return /^(accepted|passed|success|true|1)$/i.test(v.trim());
  }
  return false;
}

/** The label of a language key ("js", "python"…), else the key itself. */
export function languageLabel(key: unknown): string {
  const k = typeof key === 'string' ? key.trim().toLowerCase() : '';
  return (languageByShort(k) ?? languageByName(k))?.label ?? (typeof key === 'string' ? key : '');
}

export function readSubmission(s: Record<string, unknown>, index = 0): PastSubmission {
  const raw = s.time ?? s.time_taken ?? s.execution_time;
  const time = raw === null || raw === undefined || raw === '' ? NaN : Number(raw);
  const at = s.created_at ?? s.submitted_at ?? s.updated_at ?? null;
  return {
    id: String(s.submission_id ?? s.id ?? index),
    passed: passedOf(s),
    time: Number.isFinite(time) ? time : null,
    language: languageLabel(s.lang ?? s.language),
    code: typeof s.code === 'string' ? s.code : '',
    submittedAt: typeof at === 'string' || typeof at === 'number' ? String(at) : null,
  };
}

/** The list of the reply (an array, or under `submissions` or `data`), newest first. */
export function readSubmissions(body: unknown): PastSubmission[] {
  const list = Array.isArray(body) ? body : isObject(body) ? (Array.isArray(body.submissions) ? body.submissions : body.data) : null;
  const rows = (Array.isArray(list) ? list.filter(isObject) : []).map(readSubmission);
  const when = (s: PastSubmission) => {
    const t = s.submittedAt ? Date.parse(s.submittedAt) : NaN;
    return Number.isFinite(t) ? t : -Infinity;
  };
  // stable: rows without a date keep the server's order after the dated ones
  return rows.map((s, i) => ({ s, i })).sort((a, b) => when(b.s) - when(a.s) || a.i - b.i).map((x) => x.s);
}

export async function fetchSubmissions(problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<PastSubmission[]> {
  const res = await client.get(apiUrl('GET /code/submissions'), { params: { qid: problemId } });
  return readSubmissions(res.data);
}

/** "{t} sec" with two decimals. */
export const secondsText = (t: number) => `${t.toFixed(2)} sec`;

/** The date as month name, day and year ("March 5, 2025"); empty when unreadable. */
export function submittedOnText(at: string | null | undefined): string {
  const t = at ? new Date(Number.isFinite(Number(at)) ? Number(at) : at) : null;
  if (!t || Number.isNaN(t.getTime())) return '';
  return t.toLocaleDateString('en-US', { month: 'long', day: 'numeric', year: 'numeric' });
}
