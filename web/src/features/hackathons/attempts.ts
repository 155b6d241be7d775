// The learner's side of a contest: whether they started it, the start call and the attempts of
// the result page.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { Hackathon } from './index';

export type AttemptStatus = 'none' | 'started' | 'ended';

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== '' && v !== 0 && v !== '0' && v !== false;
const word = (v: unknown) => (typeof v === 'string' ? v.trim().toUpperCase() : '');

const endedWords = new Set(['ENDED', 'COMPLETED', 'SUBMITTED', 'DONE']);

/** The user's attempt as the list record tells it: its flag, else an attempt id or an "attempted" mark. */
export function attemptStatus(h: Pick<Hackathon, 'raw'>): AttemptStatus {
  const r = h.raw;
  for (const key of ['user_status', 'attempt_status', 'flag', 'status']) {
    const w = word(r[key]);
    if (endedWords.has(w)) return 'ended';
    if (w === 'STARTED') return 'started';
  }
  if (present(r.attachment_id) || present(r.attempt_id) || present(r.attempted) || present(r.is_attempted)) return 'started';
  return 'none';
}

export const hasAttempted = (h: Pick<Hackathon, 'raw'>): boolean => attemptStatus(h) !== 'none';

export interface StartReply {
  /** The attempt's attachment id, or null when the reply names none. */
  attachmentId: string | null;
  message: string;
}

const idText = (v: unknown) => (typeof v === 'number' || (typeof v === 'string' && v.trim()) ? String(v).trim() : null);

/** The attempt id and the message of a start reply. */
export function readStartReply(body: unknown): StartReply {
  const b = isObject(body) ? body : {};
  const data = b.data;
  const holders = [b, isObject(data) ? data : {}];
  let attachmentId: string | null = null;
  for (const holder of holders) {
    attachmentId = idText(holder.attachment_id) ?? idText(holder.attachmentId) ?? idText(holder.attempt_id);
    if (attachmentId) break;
  }
  attachmentId ??= idText(data);
  return { attachmentId, message: typeof b.message === 'string' ? b.message : '' };
}

/** Starts (or resumes) the user's attempt: GET /hackathon/user/{id}?flag=STARTED. */
export async function startHackathon(id: number | string, client: AxiosInstance = authorisedHttpClient): Promise<StartReply> {
  const res = await client.get(apiUrl('GET /hackathon/user/{}', id), { params: { flag: 'STARTED' } });
  return readStartReply(res.data);
}

/** One attempt of the result page. */
export interface HackathonAttempt {
  attachmentId: string;
  status: AttemptStatus;
  startedAt: string;
  raw: Record<string, unknown>;
}

function readAttempt(r: Record<string, unknown>): HackathonAttempt | null {
  const attachmentId = idText(r.attachment_id) ?? idText(r.attempt_id) ?? idText(r.id);
  if (!attachmentId) return null;
  const status = attemptStatus({ raw: r });
  const startedAt = [r.started_at, r.created_at, r.createdAt].find((v) => typeof v === 'string' && v.trim());
  return { attachmentId, status: status === 'none' ? 'started' : status, startedAt: (startedAt as string | undefined) ?? '', raw: r };
}

/** The attempts of GET /hackathon/details/{id}: `Data` (or `data`) as a list or one record. */
export function readAttempts(body: unknown): HackathonAttempt[] {
  const b = isObject(body) ? body : {};
  const data = b.Data ?? b.data ?? body;
  const list = Array.isArray(data) ? data : isObject(data) ? [data] : [];
  return list.filter(isObject).map(readAttempt).filter((a): a is HackathonAttempt => a !== null);
}

export async function fetchAttempts(id: number | string, client: AxiosInstance = authorisedHttpClient): Promise<HackathonAttempt[]> {
  const res = await client.get(apiUrl('GET /hackathon/details/{}', id));
  return readAttempts(res.data);
}
