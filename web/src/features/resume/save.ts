// Saving a résumé from the builder: its form data, and the create or update call.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { Resume } from './model';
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

const idOf = (body: unknown): string | null => {
  const b = body as { id?: unknown; data?: { id?: unknown } } | null;
  const id = b?.data?.id ?? b?.id;
  return typeof id === 'number' || (typeof id === 'string' && id !== '') ? String(id) : null;
};

/** POST /admin/resume with the name; the new id. */
export async function createResume(r: Resume, fileName: string, client: AxiosInstance = authorisedHttpClient): Promise<string> {
  const res = await client.post(apiUrl('POST /admin/resume'), resumeForm(r, fileName));
  const id = idOf(res.data);
  if (id === null) throw new Error('The server did not return the new resume.');
  return id;
}

export function updateResume(id: string, r: Resume, client: AxiosInstance = authorisedHttpClient) {
  return client.put(apiUrl('PUT /admin/resume/{}', id), resumeForm(r));
}

/** The one record of GET /admin/resume/{id} ({ data: record } or the record itself). */
export async function fetchResume(id: string, client: AxiosInstance = authorisedHttpClient) {
  const res = await client.get(apiUrl('GET /admin/resume/{}', id));
  const body = res.data;
  const rec = body && typeof body === 'object' && body.data && typeof body.data === 'object' && !Array.isArray(body.data) ? body.data : body;
  if (!rec || typeof rec !== 'object' || Array.isArray(rec)) throw new Error('No resume in the answer');
  return rec as Record<string, unknown>;
}
