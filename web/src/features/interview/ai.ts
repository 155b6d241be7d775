// The interview's server steps. Each failing step yields its fallback so the interview goes on;
// only loading the questions may stop it.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { isObject, num, recordOf, rowsOf, text, type Row } from '@/features/placement/records';
import { readJsonField } from './resultFields';

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

export interface QuestionSet {
  id: string;
  title: string;
  questions: string[];
}

const questionOf = (q: unknown): string => (isObject(q) ? text(q.question ?? q.tq_question ?? q.title ?? q.text) : text(q)).trim();

/** Question texts from a list, JSON text of a list, or a record holding one. */
export function questionsOf(v: unknown): string[] {
  const read = readJsonField(v);
  const list = Array.isArray(read) ? read : isObject(read) ? read.questions ?? read.data : [];
  const items = Array.isArray(list) ? list : typeof list === 'string' ? questionsOf(list) : [];
  return items.map(questionOf).filter(Boolean);
}

export async function fetchQuestionSets(kind: 'hr' | 'tech', c?: AxiosInstance): Promise<QuestionSet[]> {
  const res = await client(c).get(apiUrl(kind === 'hr' ? 'GET /ai/hr_sets' : 'GET /ai/tech_sets'));
  return rowsOf(res.data)
    .map((r, i) => ({ id: text(r.id ?? r.set_id ?? i), title: text(r.title ?? r.name ?? r.set_name) || `Set ${i + 1}`, questions: questionsOf(r.questions ?? r.question_list) }))
    .filter((s) => s.questions.length > 0);
}

/** The questions of a placement-round interview. */
export async function fetchRoundQuestions(interviewId: string, c?: AxiosInstance): Promise<{ title: string; questions: string[] }> {
  const res = await client(c).get(apiUrl('GET /aiinterview'), { params: { ai_interview_id: interviewId } });
  const r = recordOf(res.data) ?? {};
  const list = r.questions ?? r.question_list ?? (Array.isArray(res.data?.data) ? res.data.data : undefined);
  return { title: text(r.ai_interview_name ?? r.title ?? r.name), questions: questionsOf(list) };
}

export async function hiringQuestions(resume: string, c?: AxiosInstance): Promise<string[]> {
  const res = await client(c).post(apiUrl('POST /ai/hiring'), { resume });
  const body = isObject(res.data) ? res.data : {};
  return questionsOf(body.data ?? body.questions);
}

/** The address of the question read out by the server, or null. */
export async function voiceGen(msg: string, c?: AxiosInstance): Promise<string | null> {
  const res = await client(c).post(apiUrl('POST /ai/voiceGen'), { msg });
  const r = isObject(res.data) ? res.data : {};
  const path = text(r.path ?? (isObject(r.data) ? r.data.path : ''));
  return path || null;
}

export type PhotoVerdict = { accepted: true; review: string[] | null } | { accepted: false };

export const photoTimeoutMs = 20_000;

/** The photo review: refused on 422 or no reply at all, accepted without review on other failures. */
export async function reviewPhoto(base64: string, c?: AxiosInstance, timeout = photoTimeoutMs): Promise<PhotoVerdict> {
  try {
    const res = await client(c).post(apiUrl('POST /ai/image_analyzer'), { image: base64 }, { timeout });
    const body = res.data;
    const lines = Array.isArray(body) ? body : isObject(body) ? [body.data, body.review, body.result].find(Array.isArray) : null;
    return { accepted: true, review: Array.isArray(lines) ? lines.map((l) => (isObject(l) ? text(l.review ?? l.text) : text(l))).filter(Boolean) : null };
  } catch (e) {
    const status = (e as { response?: { status?: number } })?.response?.status;
    if (status === undefined || status === 422) return { accepted: false };
    return { accepted: true, review: null };
  }
}

/** The recording's upload name and type: what was recorded, named for it. */
export function recordingFile(type: string): { name: string; type: string } {
  const base = type.split(';')[0].trim().toLowerCase();
  if (!base || base === 'audio/webm' || base === 'video/webm') return { name: 'recording.webm', type: 'audio/webm' };
  const ext: Record<string, string> = { 'audio/mp4': 'mp4', 'audio/ogg': 'ogg', 'audio/wav': 'wav', 'audio/mpeg': 'mp3', 'video/mp4': 'mp4' };
  return { name: `recording.${ext[base] ?? 'webm'}`, type: base };
}

/** The transcript, or null when there is none. */
export async function transcribe(recording: Blob, c?: AxiosInstance): Promise<string | null> {
  const f = recordingFile(recording.type);
  const form = new FormData();
  form.append('file', new File([recording], f.name, { type: f.type }));
  form.append('model', 'whisper-1');
  form.append('language', 'en');
  try {
    const res = await client(c).post(apiUrl('POST /ai/wisper'), form);
    const r = isObject(res.data) ? res.data : {};
    const t = text(r.text ?? r.transcript ?? (isObject(r.data) ? r.data.text : r.data)).trim();
    return t || null;
  } catch {
    return null;
  }
}

export interface Rating {
  rating: number;
  review: string;
}

export const notTranscribed: Rating = { rating: 0, review: "This answer couldn't be transcribed." };
export const notScored: Rating = { rating: 0, review: "This answer couldn't be scored." };

const clampRating = (n: number | null) => (n === null ? null : Math.max(0, Math.min(10, n)));

export async function rateAnswer(question: string, answer: string | null, c?: AxiosInstance): Promise<Rating> {
  if (answer === null) return notTranscribed;
  try {
    const res = await client(c).post(apiUrl('POST /ai/analyzer'), { question, answer });
    const r = recordOf(res.data) ?? {};
    const rating = clampRating(num(r.rating));
    return rating === null ? notScored : { rating, review: text(r.review ?? r.feedback) };
  } catch {
    return notScored;
  }
}

export interface InsightResult {
  element: string;
  rating: number;
  feedback: string;
}

/** The reply's first choice: JSON with a rating, or text that names one ("7/10"). */
export function readInsightReply(body: unknown, element: string): InsightResult {
  const b = isObject(body) ? body : {};
  const choices = Array.isArray(b.choices) ? b.choices : isObject(b.data) && Array.isArray(b.data.choices) ? b.data.choices : [];
  const first = choices[0] as Row | undefined;
  const content = isObject(first) ? (isObject(first.message) ? first.message.content : first.text) : b.data ?? b.content;
  const parsed = readJsonField(content);
  if (isObject(parsed)) {
    const rating = clampRating(num(parsed.rating)) ?? 0;
    return { element, rating, feedback: text(parsed.feedback ?? parsed.review ?? parsed.summary ?? parsed.text) };
  }
  const t = text(parsed);
  const m = /(\d+(?:\.\d+)?)\s*\/\s*10/.exec(t) ?? /rating[^0-9]*(\d+(?:\.\d+)?)/i.exec(t);
  return { element, rating: clampRating(m ? Number(m[1]) : null) ?? 0, feedback: t };
}

export async function askInsight(questions: string[], answers: string[], element: string, c?: AxiosInstance): Promise<InsightResult> {
  try {
    const res = await client(c).post(apiUrl('POST /ai/askvelda'), { question: questions.join(','), answer: answers.join(','), element });
    return readInsightReply(res.data, element);
  } catch {
    return { element, rating: 0, feedback: '' };
  }
}

/** Saves the interview; resolves to the saved result's id. */
export async function saveInterview(record: Record<string, unknown>, c?: AxiosInstance): Promise<string> {
  const res = await client(c).post(apiUrl('POST /ai/save_interview_result'), record);
  const r = recordOf(res.data) ?? {};
  return text(r.id ?? r.ai_result_id ?? r.insertId ?? r.result_id);
}

export async function recordRoundResult(body: Record<string, unknown>, c?: AxiosInstance): Promise<void> {
  await client(c).post(apiUrl('POST /company/my_test'), body);
}
