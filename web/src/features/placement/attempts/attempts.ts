// Server calls of preparation tests: the test, its sections and questions, the attempt's start,
// end and answer marks, and the finished attempt with what the result view shows beside it.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { isObject, num, recordOf, rowsOf, text, type Row } from '../records';

const client = (c?: AxiosInstance) => c ?? authorisedHttpClient;

/** The test's record; null when the server has none. */
export async function fetchPlacement(placementId: string, c?: AxiosInstance): Promise<Row | null> {
  const res = await client(c).get(apiUrl('GET /placement/{}', placementId));
  const body = isObject(res.data) ? res.data : {};
  const p = isObject(body.placement) ? body.placement : isObject(body.data) && isObject(body.data.placement) ? body.data.placement : recordOf(body.data);
  return p && Object.keys(p).length ? p : null;
}

export async function fetchSections(placementId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /placement/section/secure/{}', placementId));
  const body = isObject(res.data) ? res.data : {};
  const list = Array.isArray(body.sections) ? body.sections : isObject(body.data) && Array.isArray(body.data.sections) ? body.data.sections : rowsOf(body);
  return list.filter(isObject);
}

const listOf = (body: unknown, key: string): Row[] => {
  if (isObject(body) && Array.isArray(body[key])) return (body[key] as unknown[]).filter(isObject);
  if (isObject(body) && isObject(body.data) && Array.isArray(body.data[key])) return (body.data[key] as unknown[]).filter(isObject);
  return rowsOf(body);
};

export async function fetchTheoryQuestions(ids: string[], c?: AxiosInstance): Promise<Row[]> {
  if (!ids.length) return [];
  const res = await client(c).get(apiUrl('GET /theory/questions/secure'), { params: { ids: ids.join(',') } });
  return listOf(res.data, 'questions').map((q) => ({
    ...q,
    options: (Array.isArray(q.options) ? q.options : []).filter(isObject).map((o) => {
      if (typeof o.blob !== 'string' || o.blob === 'null') return o;
      try {
        return { ...o, blob: JSON.parse(o.blob) };
      } catch {
        return { ...o, blob: null };
      }
    }),
  }));
}

export async function fetchCodingQuestions(ids: string[], c?: AxiosInstance): Promise<Row[]> {
  if (!ids.length) return [];
  const res = await client(c).get(apiUrl('GET /code/questions'), { params: { ids: ids.join(',') } });
  return listOf(res.data, 'questions');
}

export interface ActiveAttempt {
  attempt: { id: string; deadline: unknown; serverNow: unknown; remaining: number | null; resumed: boolean } | null;
  /** Per attachment id: the saved answers. */
  answers: Record<string, { questionId: string; answered: string; tqaId: unknown }[]>;
  ended: { id: string } | null;
  serverNow: unknown;
}

export async function fetchActiveAttempt(placementId: string, c?: AxiosInstance): Promise<ActiveAttempt> {
  const res = await client(c).get(apiUrl('GET /placement/attempt/active/{}', placementId));
  const body: Row = isObject(res.data) ? (isObject(res.data.data) ? res.data.data : res.data) : {};
  const a = isObject(body.attempt) ? body.attempt : null;
  const answers: ActiveAttempt['answers'] = {};
  if (isObject(body.answers)) {
    for (const [k, v] of Object.entries(body.answers)) {
      answers[k] = (Array.isArray(v) ? v : []).filter(isObject).map((x) => ({ questionId: text(x.question_id), answered: text(x.answered), tqaId: x.tqa_id }));
    }
  }
  const ended = isObject(body.ended) && body.ended.ppa_id !== undefined && body.ended.ppa_id !== null ? { id: text(body.ended.ppa_id) } : null;
  return {
    attempt: a && a.ppa_id !== undefined && a.ppa_id !== null
      ? { id: text(a.ppa_id), deadline: a.deadline_at, serverNow: a.server_now ?? body.server_now, remaining: num(a.remaining_seconds), resumed: a.resumed === true }
      : null,
    answers,
    ended,
    serverNow: body.server_now,
  };
}

export async function startAttempt(placementId: string, ctaId: string, topicId: string, c?: AxiosInstance): Promise<{ prefix: string }> {
  const params: Record<string, string> = { flag: 'STARTED' };
  if (ctaId) params.cta_id = ctaId;
  if (topicId) params.topic_id = topicId;
  const res = await client(c).post(apiUrl('POST /placement/attempt/{}', placementId), {}, { params });
  const body = isObject(res.data) ? res.data : {};
  const attempt = isObject(body.attempt) ? body.attempt : {};
  return { prefix: text(body['attachment-prefix'] ?? attempt.ppa_id) };
}

export async function endAttempt(placementId: string, attemptId: string, marked: string[], c?: AxiosInstance): Promise<void> {
  await client(c).post(apiUrl('POST /placement/attempt/{}', placementId), marked.length ? { marked } : {}, {
    params: { flag: 'ENDED', attachment_prefix: attemptId },
  });
}

export async function markAnswer(
  mark: { attachmentId: string; questionId: string; answered: string; tqaId?: unknown },
  c?: AxiosInstance,
): Promise<unknown> {
  const body: Row = { attachment_type: 'PLACEMENT', attachment_id: mark.attachmentId, question_id: mark.questionId, answered: mark.answered };
  if (mark.tqaId !== undefined && mark.tqaId !== null && mark.tqaId !== '') body.tqa_id = mark.tqaId;
  const res = await client(c).post(apiUrl('POST /theory/questions/mark'), body);
  return isObject(res.data) && isObject(res.data.data) ? res.data.data.tqa_id : undefined;
}

/** A finished attempt; `details` may come as JSON text. Null when there is none. */
export async function fetchAttemptResult(placementId: string, attemptId: string, c?: AxiosInstance): Promise<Row | null> {
  const res = await client(c).get(apiUrl('GET /placement/attempt/{}', placementId), { params: { attempt_id: attemptId } });
  const record = recordOf(isObject(res.data) && isObject(res.data.attempt) ? { data: res.data.attempt } : res.data);
  if (!record) return null;
  let details: unknown = record.details;
  if (typeof details === 'string') {
    try {
      details = JSON.parse(details);
    } catch {
      details = null;
    }
  }
  return { ...record, details };
}

/** Every attempt of one test, newest first as the server sends them. */
export async function fetchTestAttempts(placementId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /placement/attempt/{}', placementId));
  return listOf(res.data, 'attempts');
}

export async function fetchNextTest(ctaId: string, roundType: string, c?: AxiosInstance): Promise<Row | null> {
  const res = await client(c).get(apiUrl('GET /company/rounds/topics/attachments/next'), { params: { cta_id: ctaId, round_type: roundType } });
  return recordOf(res.data);
}

export async function fetchCampusAverage(attachmentId: string, c?: AxiosInstance): Promise<number | null> {
  const res = await client(c).get(apiUrl('GET /company/my_test/current_avg'), { params: { attachment_id: attachmentId } });
  const r = recordOf(res.data);
  return num(r?.average ?? r?.avg ?? r?.current_avg ?? r?.average_percentage);
}

export async function fetchTopicTests(topicId: string, c?: AxiosInstance): Promise<Row[]> {
  const res = await client(c).get(apiUrl('GET /company/rounds/topics/attachments'), { params: { cta_company_topic_id: topicId } });
  return rowsOf(res.data);
}

/** Records the result of a topic test for the learner's scores. */
export async function recordResult(ctaId: string, attemptId: string, c?: AxiosInstance): Promise<void> {
  await client(c).post(apiUrl('POST /company/my_test'), { ctaa_topic_attachment_id: Number(ctaId) || ctaId, ctaa_attachment_attempt_id: Number(attemptId) || attemptId });
}
