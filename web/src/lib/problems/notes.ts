// The learner's private note on a problem (GET, PUT and DELETE /code/questions/{id}/note).
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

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

export async function fetchNote(problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<string> {
  const res = await client.get(apiUrl('GET /code/questions/{}/note', problemId));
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
