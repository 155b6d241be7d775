// Saving a résumé from the builder: its form data, and the create or update call.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import type { ServerState } from '@/lib/workingCopy';
import type { Resume } from './model';
import { readSection } from './read';
import { resumeRows, type ResumeRecord } from './records';
import { isSampleText } from './sample';
import { scoreResume } from './score';
import { writeSection } from './write';

/** Whole points; 12 when the size cannot be read. */
export const fontSizeField = (size: unknown) => {
  const n = Number(size);
  return Number.isFinite(n) && n > 0 ? Math.round(n) : 12;
};

export function resumeForm(r: Resume, fileName?: string, now: number = Date.now()): FormData {
  const form = new FormData();
  form.append('theme_color', r.settings.themeColor);
  form.append('score', String(scoreResume(r).score));
  form.append('font_size', String(fontSizeField(r.settings.fontSize)));
  form.append('section', writeSection(r, now));
  if (fileName !== undefined) form.append('file_name', fileName);
  return form;
}

function textsOf(v: unknown, out: string[]) {
  if (typeof v === 'string') out.push(v);
  else if (Array.isArray(v)) v.forEach((x) => textsOf(x, out));
  else if (v && typeof v === 'object') Object.values(v).forEach((x) => textsOf(x, out));
}

/** Every text of the content is empty or one of the sample's own texts. */
export function holdsOnlySample(r: Resume): boolean {
  const { settings, ...content } = r;
  const texts: string[] = [];
  textsOf(content, texts);
  return texts.every((t) => !t.trim() || isSampleText(t));
}

const recordOf = (body: unknown): Record<string, unknown> | null => {
  const b = body as { data?: unknown } | null;
  const rec = b && typeof b === 'object' && b.data && typeof b.data === 'object' && !Array.isArray(b.data) ? b.data : b;
  return rec && typeof rec === 'object' && !Array.isArray(rec) ? (rec as Record<string, unknown>) : null;
};

const idOf = (body: unknown): string | null => {
  const id = recordOf(body)?.id;
  return typeof id === 'number' || (typeof id === 'string' && id !== '') ? String(id) : null;
};

/** The record's update time as the server gives it: the version a local copy is based on. */
export const versionOf = (record: unknown): string | null => {
  const v = (record as { updated_at?: unknown } | null)?.updated_at;
  return typeof v === 'string' && v !== '' ? v : null;
};

/**
 * POST /admin/resume with the name; the new id and the version of the answer's record (null when
 * it has none). `stamp` is the time stamp of the parts' ids.
 */
export async function createResume(
  r: Resume,
  fileName: string,
  stamp: number = Date.now(),
  client: AxiosInstance = authorisedHttpClient,
): Promise<{ id: string; version: string | null }> {
  const res = await client.post(apiUrl('POST /admin/resume'), resumeForm(r, fileName, stamp));
  const id = idOf(res.data);
  if (id === null) throw new Error('The server did not return the new resume.');
  return { id, version: versionOf(recordOf(res.data)) };
}

/** PUT /admin/resume/{id}; the version of the answer's record (null when it has none). */
export async function updateResume(id: string, r: Resume, client: AxiosInstance = authorisedHttpClient): Promise<string | null> {
  const res = await client.put(apiUrl('PUT /admin/resume/{}', id), resumeForm(r));
  return versionOf(recordOf(res.data));
}

/** The one record of GET /admin/resume/{id} ({ data: record } or the record itself); `fresh` reads past every cache. */
export async function fetchResume(id: string, client: AxiosInstance = authorisedHttpClient, { fresh = false }: { fresh?: boolean } = {}) {
  const res = await client.get(apiUrl('GET /admin/resume/{}', id), fresh ? { headers: freshHeaders } : undefined);
  const rec = recordOf(res.data);
  if (!rec) throw new Error('No resume in the answer');
  return rec;
}

/** The résumé as the server holds it now (read past every cache); null when its content cannot be read. */
export async function currentResume(id: string, client: AxiosInstance = authorisedHttpClient): Promise<ServerState<Resume> | null> {
  const rec = await fetchResume(id, client, { fresh: true });
  const read = readSection(rec.section, rec);
  return read.ok ? { value: read.resume, version: versionOf(rec) } : null;
}

/** The learner's résumés as the server lists them now (read past every cache). */
export async function currentResumeList(client: AxiosInstance = authorisedHttpClient): Promise<ResumeRecord[]> {
  const res = await client.get(apiUrl('GET /admin/resume'), { params: { limit: 100, mine: true }, headers: freshHeaders });
  return resumeRows(res.data);
}
