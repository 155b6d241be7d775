// Hackathons (contests): the record of GET /hackathon/list and the attempt's end.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { HackathonProblems } from '@/store/hackathonSlice';

export interface Hackathon {
  id: number | string;
  name: string;
  description: string;
  start_time: string | null;
  end_time: string | null;
  /** Minutes; 0 when the record gives no readable time. */
  allowed_time: number;
  /** Problem ids in contest order. */
  questions: (number | string)[];
  /** Problem names, in the same order. */
  question_list: string[];
  /** Both problem lists were readable JSON text (or arrays); a broken record starts no contest. */
  problemsReadable: boolean;
  raw: Record<string, unknown>;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** A list given as JSON text of an array (or as the array itself); empty text is an empty list, anything else null. */
export function readJsonList(v: unknown): unknown[] | null {
  if (Array.isArray(v)) return v;
  if (v === undefined || v === null) return [];
  if (typeof v !== 'string') return null;
  if (!v.trim()) return [];
  try {
    const parsed: unknown = JSON.parse(v);
    return Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/** A list given as JSON text of an array (or as the array itself); anything else is empty. */
export const jsonList = (v: unknown): unknown[] => readJsonList(v) ?? [];

const text = (v: unknown) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
const time = (v: unknown) => (typeof v === 'string' && v.trim() ? v : null);

/** The allowed time in minutes; null when missing, 0, negative or unreadable (such a contest has no known time). */
export function allowedMinutes(v: unknown): number | null {
  const minutes = typeof v === 'number' ? v : typeof v === 'string' && v.trim() ? Number(v) : NaN;
  return Number.isFinite(minutes) && minutes > 0 ? minutes : null;
}

export function readHackathon(raw: Record<string, unknown>): Hackathon {
  const problemsReadable = readJsonList(raw.questions) !== null && readJsonList(raw.question_list) !== null;
  return {
    id: raw.id as Hackathon['id'],
    name: text(raw.name),
    description: text(raw.description),
    start_time: time(raw.start_time),
    end_time: time(raw.end_time),
    allowed_time: allowedMinutes(raw.allowed_time) ?? 0,
    questions: jsonList(raw.questions).filter((q) => typeof q === 'number' || (typeof q === 'string' && q !== '')) as Hackathon['questions'],
    question_list: jsonList(raw.question_list).map(text),
    problemsReadable,
    raw,
  };
}

/** The records of a reply: `data` as a list or one record, or the body itself. */
export function readHackathonList(body: unknown): Hackathon[] {
  const data = isObject(body) && 'data' in body ? body.data : body;
  const list = Array.isArray(data) ? data : isObject(data) ? [data] : [];
  return list.filter(isObject).map(readHackathon);
}

/** One contest (GET /hackathon/list?id=), or null when the reply holds none. */
export async function fetchHackathon(id: number | string, client: AxiosInstance = authorisedHttpClient): Promise<Hackathon | null> {
  const res = await client.get(apiUrl('GET /hackathon/list'), { params: { id } });
  const list = readHackathonList(res.data);
  // only the asked contest: another record's problems and time must never fill the contest store
  return list.find((h) => String(h.id) === String(id)) ?? null;
}

/** Every contest the user may see (GET /hackathon/list). */
export async function fetchHackathons(client: AxiosInstance = authorisedHttpClient): Promise<Hackathon[]> {
  return readHackathonList((await client.get(apiUrl('GET /hackathon/list'))).data);
}

/** What the contest store holds for a started or resumed contest, and which contest and attempt it is for. */
export const contestOf = (h: Hackathon, attachmentId?: string): HackathonProblems => ({
  problemIds: h.questions,
  totalTime: h.allowed_time,
  problemName: h.question_list,
  ...(attachmentId === undefined ? {} : { hackathonId: String(h.id), attachmentId }),
});

/** Ends the learner's attempt (GET /hackathon/user/{id}?flag=ENDED&attachment_id=). */
export async function endHackathon(hackathonId: number | string, attachmentId: number | string, client: AxiosInstance = authorisedHttpClient): Promise<void> {
  const res = await client.get(apiUrl('GET /hackathon/user/{}', hackathonId), { params: { flag: 'ENDED', attachment_id: attachmentId } });
  if (res.status !== 200) throw new Error(`status ${res.status}`);
}

export * from './state';
export * from './attempts';
