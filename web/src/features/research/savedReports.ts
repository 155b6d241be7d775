// Saved plagiarism reports: a page of ten with a search, rename and delete.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freeReport, premiumReport, type Report } from './plagiarism';

export interface SavedReport {
  id: string;
  title: string;
  check_type: 'free' | 'premium';
  created_at: string;
  input_text: string;
  report: Report;
}

export const savedPageSize = 10;
export const searchDelayMs = 500;

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function parsed(v: unknown): unknown {
  if (typeof v !== 'string') return v;
  try {
    return JSON.parse(v);
  } catch {
    return {};
  }
}

export function savedReport(raw: unknown): SavedReport | null {
  if (!isObject(raw) || raw.id === undefined || raw.id === null) return null;
  const premium = raw.check_type === 'premium';
  const text = String(raw.input_text ?? '');
  const data = parsed(raw.report_data);
  return {
    id: String(raw.id),
    title: String(raw.title ?? ''),
    check_type: premium ? 'premium' : 'free',
    created_at: String(raw.created_at ?? ''),
    input_text: text,
    report: premium ? premiumReport(data, text) : freeReport(data, text),
  };
}

export async function fetchSavedReports(page: number, search: string): Promise<{ reports: SavedReport[]; total: number }> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /plag/reports'), { params: { page, limit: savedPageSize, search } });
  const b = isObject(data) && isObject(data.data) ? data.data : isObject(data) ? data : {};
  const reports = (Array.isArray(b.reports) ? b.reports : []).map(savedReport).filter((r): r is SavedReport => r !== null);
  return { reports, total: Number(b.total) || reports.length };
}

export const renameReport = (id: string, title: string) => authorisedHttpClient.patch(apiUrl('PATCH /plag/reports/{}', id), { title });
export const deleteReport = (id: string) => authorisedHttpClient.delete(apiUrl('DELETE /plag/reports/{}', id));
