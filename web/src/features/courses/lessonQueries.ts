// Server calls of the lesson viewer: signed file and resource links, quiz attempts, lesson
// completion and the 3D model summaries of attachments.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { chosenIndex } from './lesson/lesson';

export const linkTtlMinutes = 60;
const hour = 3_600_000;

export const lessonKeys = {
  files: (courseId: unknown) => ['courses', 'files', courseId ?? null] as const,
  quiz: (nodeId: unknown) => ['courses', 'quiz', nodeId ?? null] as const,
  models: (ids: readonly string[]) => ['courses', 'models', ids.join(',')] as const,
};

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const unwrap = (body: unknown): Record<string, unknown> => (isObject(body) && isObject(body.data) ? body.data : isObject(body) ? body : {});

function linkMap(v: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!isObject(v)) return out;
  for (const [k, url] of Object.entries(v)) if (typeof url === 'string' && url !== '') out[k] = url;
  return out;
}

/** Signed download addresses of a course's files, by content id. */
export async function fetchFileLinks(courseId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<Record<string, string>> {
  const res = await client.get(apiUrl('GET /student/coursesv2/files'), { params: { course_id: courseId, ttl_minutes: linkTtlMinutes } });
  return linkMap(unwrap(res.data).urls);
}

/** Signed download addresses of a course's resources, by attachment id. */
export async function fetchResourceLinks(courseId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<Record<string, string>> {
  const res = await client.get(apiUrl('GET /student/coursesv2/resources'), { params: { course_id: courseId, ttl_minutes: linkTtlMinutes } });
  return linkMap(unwrap(res.data).resources);
}

export function useFileLinks(courseId: unknown, enabled: boolean) {
  return useQuery({
    queryKey: lessonKeys.files(courseId),
    queryFn: () => fetchFileLinks(courseId),
    enabled: enabled && courseId !== undefined && courseId !== null && courseId !== '',
    staleTime: hour,
    cacheTime: hour,
  });
}

export interface QuizAttempt {
  correct: number;
  total: number;
  /** Correct option numbers by question id. */
  correctByQuestion: Record<string, string>;
}

export function attemptOf(body: unknown): QuizAttempt | null {
  const a = unwrap(body);
  if (!('cqa_total_questions' in a) && !('cqa_correct' in a)) return null;
  const correctByQuestion: Record<string, string> = {};
  for (const row of Array.isArray(a.cqa_answers) ? a.cqa_answers : []) {
    if (isObject(row) && row.question_id !== undefined) correctByQuestion[String(row.question_id)] = chosenIndex(row.correct_index);
  }
  return { correct: Number(a.cqa_correct) || 0, total: Number(a.cqa_total_questions) || 0, correctByQuestion };
}

export async function fetchQuizAttempt(nodeId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<QuizAttempt | null> {
  const res = await client.get(apiUrl('GET /student/coursesv2/quiz'), { params: { node_id: nodeId } });
  return res.status === 204 ? null : attemptOf(res.data);
}

export function useQuizAttempt(nodeId: unknown) {
  return useQuery({ queryKey: lessonKeys.quiz(nodeId), queryFn: () => fetchQuizAttempt(nodeId), retry: false });
}

export interface QuizAnswer {
  question_id: number | string;
  chosen_index: string;
}

export async function submitQuiz(
  body: { node_id: unknown; started_at: string; answers: QuizAnswer[] },
  client: AxiosInstance = authorisedHttpClient,
): Promise<QuizAttempt> {
  const res = await client.post(apiUrl('POST /student/coursesv2/quiz'), body);
  const attempt = attemptOf(res.data);
  if (!attempt) throw new Error('The quiz reply had no score');
  return attempt;
}

/** Marks a lesson done; true when this completion was new. */
export async function postCompletion(nodeId: unknown, client: AxiosInstance = authorisedHttpClient): Promise<boolean> {
  const res = await client.post(apiUrl('POST /student/coursesv2/progress'), { node_id: nodeId, state: 'COMPLETED', progress: 100 });
  return unwrap(res.data).touched_new === true;
}

export interface ModelSummary {
  id: string;
  name: string;
}

export async function fetchModels(ids: readonly string[], client: AxiosInstance = authorisedHttpClient): Promise<ModelSummary[]> {
  if (!ids.length) return [];
  const res = await client.get(apiUrl('GET /student/coursesv2/models'), { params: { ids: ids.slice(0, 100).join(',') } });
  const body = res.data;
  const list = Array.isArray(body) ? body : Array.isArray(body?.data) ? body.data : [];
  return list.filter(isObject).map((m: Record<string, unknown>) => ({
    id: String(m.id ?? m.zede_model_id ?? m.zm_id ?? ''),
    name: String(m.name ?? m.title ?? m.zm_name ?? ''),
  })).filter((m: ModelSummary) => m.id !== '');
}

export function useModels(ids: readonly string[]) {
  return useQuery({ queryKey: lessonKeys.models(ids), queryFn: () => fetchModels(ids), enabled: ids.length > 0, staleTime: hour });
}
