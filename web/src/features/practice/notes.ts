// The learner's private note on a problem (GET, PUT and DELETE /code/questions/{id}/note).
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';

export const noteLimit = 20_000;
/** The counter shows above this many characters. */
export const noteCounterFrom = 18_000;
export const noteSaveDelayMs = 600;

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The note's text: `note.note`, else `note`, else a text `data`, else `data.note`, else empty. */
export function readNoteReply(body: unknown): string {
  if (!isObject(body)) return '';
  if (isObject(body.note) && typeof body.note.note === 'string') return body.note.note;
  if (typeof body.note === 'string') return body.note;
  if (typeof body.data === 'string') return body.data;
  if (isObject(body.data) && typeof body.data.note === 'string') return body.data.note;
  return '';
}

/** The note's text; `fresh` reads it past every cache (before a save). */
export async function fetchNote(problemId: string | number, client: AxiosInstance = authorisedHttpClient, { fresh = false }: { fresh?: boolean } = {}): Promise<string> {
  const res = await client.get(apiUrl('GET /code/questions/{}/note', problemId), fresh ? { headers: freshHeaders } : undefined);
  return readNoteReply(res.data);
}

export async function saveNote(problemId: string | number, note: string, client: AxiosInstance = authorisedHttpClient): Promise<void> {
  await client.put(apiUrl('PUT /code/questions/{}/note', problemId), { note });
}

export async function deleteNote(problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<void> {
  await client.delete(apiUrl('DELETE /code/questions/{}/note', problemId));
}

/** A text is saved when it differs from the stored one and is not blank. */
export const noteNeedsSave = (text: string, stored: string): boolean => text !== stored && text.trim() !== '';

export const noteTooltipLength = 160;

/** A note button's tooltip: the note's start, or the way to add one. */
export function noteTooltip(note: string | undefined): string {
  const t = (note ?? '').trim();
  if (!t) return 'Add a note';
  return t.length > noteTooltipLength ? `${t.slice(0, noteTooltipLength)}…` : t;
}

export const notesPageSize = 100;
export const notesPageLimit = 50;

/** A blank text removes the note; a 404 means there was none to remove. */
export async function storeNote(problemId: string | number, text: string, client: AxiosInstance = authorisedHttpClient): Promise<'saved' | 'removed'> {
  if (text.trim()) {
    await saveNote(problemId, text, client);
    return 'saved';
  }
  try {
    await deleteNote(problemId, client);
  } catch (e) {
    if ((e as { response?: { status?: number } })?.response?.status !== 404) throw e;
  }
  return 'removed';
}

/** Every note of the user (GET /code/notes), question id → text: pages of 100 until a short page, the total, or 50 pages. */
export async function fetchAllNotes(client: AxiosInstance = authorisedHttpClient): Promise<Map<string, string>> {
  const notes = new Map<string, string>();
  for (let page = 0; page < notesPageLimit; page++) {
    const res = await client.get(apiUrl('GET /code/notes'), { params: { limit: notesPageSize, offset: page * notesPageSize } });
    const body = res.data;
    const list = Array.isArray(body) ? body : isObject(body) ? body.notes ?? body.data : null;
    const rows = Array.isArray(list) ? list.filter(isObject) : [];
    for (const r of rows) {
      const id = r.question_id ?? r.id;
      if (id !== undefined && id !== null && typeof r.note === 'string') notes.set(String(id), r.note);
    }
    const total = isObject(body) ? Number(body.total) : NaN;
    if (rows.length < notesPageSize || (Number.isFinite(total) && (page + 1) * notesPageSize >= total)) break;
  }
  return notes;
}
