// Résumé records of the server: reading a list row, its one score, and the writes of the list.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { readSection, type ReadResult } from './read';
import { resumeTitle } from './names';
import type { LinkedEntry } from './model';
import { scoreOfRecord, type ResumeRecord } from './recordScore';

export type { ResumeRecord };

export const resumeLimit = 10;

const isObj = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The rows of a list answer ({ data: [...] } or a bare list), records with an id only. */
export function resumeRows(body: unknown): ResumeRecord[] {
  const list = Array.isArray(body) ? body : isObj(body) && Array.isArray(body.data) ? body.data : [];
  return list.filter((r): r is ResumeRecord => isObj(r) && r.id !== undefined && r.id !== null && r.id !== '');
}

export interface ResumeRow {
  record: ResumeRecord;
  title: string;
  read: ReadResult;
  score: number | null;
  updated: number;
}

/**
 * The catalogue entry a stored résumé was made for: its content's `settings.entry` (the one form
 * the builder writes), else a link older writers kept on the record. Every page reads it here.
 */
export function linkedEntryOf(record: Record<string, unknown>): LinkedEntry | null {
  const read = readSection(record.section, record);
  // content that cannot be read still has the record's own link
  const r = read.ok ? read : readSection(null, record);
  const entry = r.ok ? r.resume.settings.entry : null;
  return entry && String(entry.id) !== '' ? entry : null;
}

export function resumeRow(record: ResumeRecord): ResumeRow {
  const read = readSection(record.section, record);
  const t = Date.parse(String(record.updated_at ?? ''));
  return { record, title: resumeTitle(record.file_name), read, score: scoreOfRecord(record), updated: Number.isNaN(t) ? 0 : t };
}

export type ResumeSort = 'edited' | 'oldest' | 'highest' | 'lowest';
export const resumeSorts: { value: ResumeSort; label: string }[] = [
  { value: 'edited', label: 'Last edited' },
  { value: 'oldest', label: 'Oldest first' },
  { value: 'highest', label: 'Highest score' },
  { value: 'lowest', label: 'Lowest score' },
];

/** Sorted copy; rows without a score go last in both score orders, ties newest first. */
export function sortResumes(rows: ResumeRow[], sort: ResumeSort): ResumeRow[] {
  const byNew = (a: ResumeRow, b: ResumeRow) => b.updated - a.updated;
  const byScore = (dir: 1 | -1) => (a: ResumeRow, b: ResumeRow) => {
    if (a.score === null || b.score === null) return (a.score === null ? 1 : 0) - (b.score === null ? 1 : 0) || byNew(a, b);
    return dir * (a.score - b.score) || byNew(a, b);
  };
  const compare = { edited: byNew, oldest: (a: ResumeRow, b: ResumeRow) => -byNew(a, b), highest: byScore(-1), lowest: byScore(1) }[sort];
  return [...rows].sort(compare);
}

/** "{n} of 10 used", or "{n} saved · limit 10" above the limit. */
export const usedText = (n: number) => (n > resumeLimit ? `${n} saved · limit ${resumeLimit}` : `${n} of ${resumeLimit} used`);

export function renameResume(id: ResumeRecord['id'], fileName: string, client: AxiosInstance = authorisedHttpClient) {
  const form = new FormData();
  form.append('file_name', fileName);
  return client.put(apiUrl('PUT /admin/resume/{}', id), form);
}

export function deleteResume(id: ResumeRecord['id'], client: AxiosInstance = authorisedHttpClient) {
  return client.delete(apiUrl('DELETE /admin/resume/{}', id));
}
