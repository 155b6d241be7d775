// The server calls of the staff test pages.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { freshHeaders } from '@/lib/api/fresh';
import { connectivity } from '@/lib/cache/connectivity';
import type { ServerId } from '@/features/online-tests/serverId';
import type { ListQuery } from '@/features/staff/kit/serverList';
import { readQuestions, readTestList, readTestSummary, type StaffQuestion, type TestListPage } from './records';
import { readQuestionSummary } from './analysis';
import { autoPickParams, createdTestId, type QuestionListQuery } from './create';

export interface TestListFilter {
  type?: string | null;
  school?: string | null;
  course?: string | null;
  semester?: string | null;
  divisions?: string[];
  completion?: string | null;
  /** Days back; 0 or none is all time. */
  days?: number;
}

/** The list body: only the filters that are set. */
export function testListBody(q: Pick<ListQuery, 'search' | 'school'>, f: TestListFilter) {
  const school = f.school ?? q.school;
  return {
    ...(f.type ? { type: f.type } : {}),
    ...(school ? { school_id: school } : {}),
    ...(f.course ? { category_id: f.course } : {}),
    ...(f.semester ? { sub_category_id: f.semester } : {}),
    ...(f.divisions?.length ? { division_ids: f.divisions } : {}),
    ...(f.completion ? { completion: f.completion } : {}),
    ...(f.days ? { date_range: f.days } : {}),
    ...(q.search ? { search: q.search } : {}),
  };
}

export async function fetchTestList(q: ListQuery, f: TestListFilter): Promise<TestListPage> {
  // a read sent as POST: offline the cache layer would queue it as a write
  if (!connectivity.isOnline()) throw new Error('offline');
  const res = await authorisedHttpClient.post(apiUrl('POST /test/v2/list'), testListBody(q, f), { params: { page: q.page, limit: q.limit } });
  return readTestList(res.data);
}

export const cloneTest = (id: string) => authorisedHttpClient.post(apiUrl('POST /test/v2/clone'), null, { params: { test_id: id } });
export const deleteTest = (id: string) => authorisedHttpClient.delete(apiUrl('DELETE /test/v2/'), { params: { testId: id } });
export const setTestActive = (id: ServerId, active: boolean) => authorisedHttpClient.patch(apiUrl('PATCH /test/v2'), { ot_id: id, ot_is_active: active });

export async function fetchTestDetails(id: string) {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/details'), { headers: freshHeaders, params: { test_id: id } });
  return readTestSummary(res.data, id);
}

export async function fetchTest(id: string) {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/{}', id));
  return readTestSummary(res.data, id);
}

/** Creates the test; resolves to its id (null when the reply names none). */
export async function createTest(body: Record<string, unknown>): Promise<string | null> {
  const res = await authorisedHttpClient.post(apiUrl('POST /test'), body);
  return createdTestId(res.data);
}

/** The server picks the questions: a GET that changes the test, so never answered from or kept in the cache. */
export const autoPickQuestions = (q: QuestionListQuery, duration: string) =>
  authorisedHttpClient.get(apiUrl('GET /test/auto'), { params: autoPickParams(q, duration), __skipCacheCheck__: true, __noStore__: true } as Parameters<typeof authorisedHttpClient.get>[1]);

export async function fetchQuestions(testId: string): Promise<StaffQuestion[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /questions/{}', testId));
  return readQuestions(res.data);
}

/** A question as sent: the sheet's column names, pictures as data or stored addresses. */
export interface QuestionDraft {
  question: string;
  question_image: string;
  option1: string;
  option2: string;
  option3: string;
  option4: string;
  option1_image: string;
  option2_image: string;
  option3_image: string;
  option4_image: string;
  answer: number;
}

export function draftOf(q: StaffQuestion): QuestionDraft {
  const o = (i: number) => q.options[i] ?? { text: '', image: '' };
  return {
    question: q.text, question_image: q.image,
    option1: o(0).text, option2: o(1).text, option3: o(2).text, option4: o(3).text,
    option1_image: o(0).image, option2_image: o(1).image, option3_image: o(2).image, option4_image: o(3).image,
    answer: q.answer,
  };
}

export const addQuestion = (testId: string, q: QuestionDraft) => authorisedHttpClient.post(apiUrl('POST /questions/{}', testId), q);
export const editQuestion = (testId: string, id: string, q: QuestionDraft) => authorisedHttpClient.patch(apiUrl('PATCH /questions/{}', id), { ...q, test_id: testId });
export const deleteQuestion = (testId: string, id: string) => authorisedHttpClient.delete(apiUrl('DELETE /questions/{}', id), { params: { test_id: testId } });

export function uploadQuestions(testId: string, file: File) {
  const form = new FormData();
  form.append('file', file);
  return authorisedHttpClient.post(apiUrl('POST /questions/upload/{}', testId), form);
}

export async function fetchQuestionSummary(testId: string) {
  const res = await authorisedHttpClient.get(apiUrl('GET /test/v2/analytics/question/summary'), { params: { test_id: testId } });
  return readQuestionSummary(res.data);
}
