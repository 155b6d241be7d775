// Server calls around saved interviews: the learner's results, placement-round interviews and one report.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { isObject, num, recordOf, rowsOf, text, type Row } from '@/features/placement/records';

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

export interface ResultsPage {
  rows: Row[];
  total: number;
}

export async function fetchInterviewResults(page: number, limit: number, c?: AxiosInstance): Promise<ResultsPage> {
  const res = await client(c).get(apiUrl('GET /admin/interviewer'), { params: { page, limit } });
  const rows = rowsOf(res.data);
  const body = isObject(res.data) ? res.data : {};
  const total = num(body.total ?? body.count ?? (isObject(body.data) ? body.data.total : undefined)) ?? rows.length;
  return { rows, total };
}

export async function fetchCompanyInterviews(c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /aiinterview/dash/company_interviews'));
  return rowsOf(res.data);
}

/** Where a placement-round interview sits: its entry, round and topic. */
export async function fetchInterviewContext(ctaId: string, c?: AxiosInstance): Promise<Row | null> {
  const res = await client(c).get(apiUrl('GET /company/rounds/topics/attachments/context'), { params: { cta_id: ctaId } });
  return recordOf(res.data);
}

export async function fetchInterviewResult(id: string, c?: AxiosInstance): Promise<Row | null> {
  const res = await client(c).get(apiUrl('GET /ai/result/{}', id));
  return recordOf(res.data);
}

/** The result's title: a placement round's name, else the mock interview's kind. */
export function interviewTitle(r: Row): string {
  const named = text(r.ai_interview_name ?? r.interview_name ?? r.title ?? r.cta_name).trim();
  if (named) return named;
  const kind = text(r.ai_interview_type ?? r.ai_interview_module_type).toUpperCase();
  if (kind.includes('HR')) return 'HR round';
  if (kind.includes('TECH')) return 'Technical round';
  if (kind.includes('HIRING') || kind.includes('RESUME')) return 'Hiring round';
  return r.ai_interview_id ? 'Placement round' : 'Mock interview';
}
