// The test editor's server calls.
import type { AxiosResponse } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { putUpload } from '@/lib/upload/putUpload';
import { readEditorTest, type EditorTest, type Mappings } from './model';
import { noParents, parentsBody, readParents, readSaveReply, savedStatus, type Parents, type PlannedUpload, type SaveReply } from './save';

export async function fetchEditorTest(id: string): Promise<EditorTest> {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/details'), { headers: freshHeaders, params: { test_id: id } });
  return readEditorTest(res.data, id);
}

/** The courses and semesters above the chosen semesters and divisions; a failure counts as none. */
export async function fetchParents(m: Mappings): Promise<Parents> {
  const body = parentsBody(m);
  if (!body) return noParents;
  try {
    const res = await authorisedHttpClient.post(apiUrl('POST /test/v2/cats/parent'), body);
    return readParents(res.data);
  } catch {
    return noParents;
  }
}

export class SaveFailed extends Error {}

const replyMessage = (data: unknown): string => {
  if (typeof data === 'string' && data.trim()) return data;
  if (data && typeof data === 'object') {
    const m = (data as { message?: unknown }).message;
    if (typeof m === 'string' && m.trim()) return m;
  }
  return '';
};

/** Any reply counts; a status above 299 is a failure with the reply's message (or `fallback`). */
async function send(run: () => Promise<AxiosResponse>, fallback: string): Promise<AxiosResponse> {
  let res: AxiosResponse;
  try {
    res = await run();
  } catch (e) {
    const r = (e as { response?: AxiosResponse }).response;
    throw new SaveFailed(replyMessage(r?.data) || fallback);
  }
  if (!savedStatus(res.status)) throw new SaveFailed(replyMessage(res.data) || fallback);
  return res;
}

export async function createEditorTest(body: Record<string, unknown>, fallback: string): Promise<SaveReply> {
  return readSaveReply((await send(() => authorisedHttpClient.post(apiUrl('POST /test/v2/'), body), fallback)).data);
}

export async function updateEditorTest(body: Record<string, unknown>, fallback: string): Promise<SaveReply> {
  return readSaveReply((await send(() => authorisedHttpClient.patch(apiUrl('PATCH /test/v2'), body), fallback)).data);
}

/** One saved question's changes; resolves to its picture upload addresses. */
export async function patchEditorQuestion(body: Record<string, unknown>, fallback: string) {
  const res = await send(() => authorisedHttpClient.patch(apiUrl('PATCH /test/v2/questions'), body), fallback);
  const d = (res.data ?? {}) as Record<string, unknown>;
  const r = (d.data && typeof d.data === 'object' ? d.data : d) as Record<string, unknown>;
  const list = (v: unknown) => (Array.isArray(v) ? v.map(String) : []);
  return { uploadUrls: list(r.upload_urls ?? d.upload_urls), optionUrls: list(r.option_urls ?? d.option_urls) };
}

export const deleteEditorQuestion = (questionId: string, testId: string) =>
  authorisedHttpClient.delete(apiUrl('DELETE /test/v2/questions/'), { params: { question_id: questionId, test_id: testId } });

/** The pictures PUT one after another, without the token; resolves to how many failed. */
export async function uploadPictures(plan: PlannedUpload[]): Promise<number> {
  let failed = 0;
  for (const { url, file } of plan) {
    const r = await putUpload(url, file);
    if (!r.ok) failed += 1;
  }
  return failed;
}
