// Server calls of the staff placement-content pages: preparation tests, their sections and
// questions, the question sheet upload, attempts, and AI interview sets.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage, type ListQuery } from '@/features/staff/kit/serverList';
import { putUpload } from '@/lib/upload/putUpload';
import { isObject, num, recordOf, rowsOf, text, type Row } from '@/features/placement/records';
import { questionTypeOf, type OptionDraft } from './checks';

const fresh = { __skipCacheCheck__: true, __noStore__: true } as Parameters<typeof http.get>[1];

// ---- preparation tests ----

export interface PrepTest {
  id: string;
  title: string;
  time: number;
  description: string;
}

const prepTestOf = (r: Row): PrepTest => ({
  id: text(r.placement_id ?? r.id),
  title: text(r.title),
  time: num(r.given_time ?? r.time) ?? 0,
  description: text(r.description),
});

export const prepTestsKey = ['staff', 'placement', 'tests'] as const;

export async function fetchPrepTests(q: ListQuery): Promise<ListPage<PrepTest>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit };
  if (q.search) params.title = q.search;
  const res = await http.get(apiUrl('GET /placement'), { params });
  const page = listPage<Row>(res.data);
  return { rows: page.rows.filter(isObject).map(prepTestOf), total: page.total };
}

export async function fetchPrepTest(id: string): Promise<PrepTest | null> {
  const res = await http.get(apiUrl('GET /placement/{}', id));
  const body = isObject(res.data) ? res.data : {};
  const r = isObject(body.placement) ? body.placement : recordOf(body);
  return r ? prepTestOf(r) : null;
}

export interface PrepTestForm {
  title: string;
  time: string;
  description: string;
}

const prepBody = (f: PrepTestForm) => ({ title: f.title.trim(), given_time: Number(f.time), description: f.description.trim() });

/** Creates a test; resolves its id when the reply names one. */
export async function createPrepTest(f: PrepTestForm): Promise<string> {
  const res = await http.post(apiUrl('POST /placement'), prepBody(f));
  const r = recordOf(res.data);
  return text(r?.placement_id ?? r?.id);
}

export const updatePrepTest = (id: string, f: PrepTestForm) => http.patch(apiUrl('PATCH /placement'), { placement_id: Number(id) || id, ...prepBody(f) });
export const deletePrepTest = (id: string) => http.delete(apiUrl('DELETE /placement/{}', id));

// ---- sections ----

export type Marking = 'NORMAL' | 'NEGATIVE';
export type Source = 'THEORY' | 'CODE';

export interface Section {
  id: string;
  title: string;
  description: string;
  marking: Marking;
  negativeMarks: number;
  source: Source;
  questionIds: string[];
}

const sectionOf = (r: Row): Section => ({
  id: text(r.pps_id ?? r.id),
  title: text(r.title),
  description: text(r.description),
  marking: text(r.marking_type).toUpperCase() === 'NEGATIVE' ? 'NEGATIVE' : 'NORMAL',
  negativeMarks: num(r.negative_marks) ?? 0,
  source: text(r.question_source).toUpperCase() === 'CODE' ? 'CODE' : 'THEORY',
  questionIds: (Array.isArray(r.questions) ? r.questions : []).map((q) => text(isObject(q) ? (q.question_id ?? q.id) : q)).filter(Boolean),
});

export const sectionsKey = (placementId: string) => ['staff', 'placement', 'sections', placementId] as const;

export async function fetchSections(placementId: string): Promise<Section[]> {
  const res = await http.get(apiUrl('GET /placement/section/{}', placementId));
  const body = isObject(res.data) ? res.data : {};
  const list = Array.isArray(body.sections) ? body.sections : rowsOf(res.data);
  return list.filter(isObject).map(sectionOf);
}

export interface SectionForm {
  title: string;
  description: string;
  marking: Marking;
  negativeMarks: string;
  source: Source;
}

const sectionBody = (placementId: string, f: SectionForm) => ({
  placement_id: Number(placementId) || placementId,
  title: f.title.trim(),
  description: f.description.trim(),
  marking_type: f.marking,
  negative_marks: f.marking === 'NEGATIVE' ? Number(f.negativeMarks) : 0,
  question_source: f.source,
});

export const addSection = (placementId: string, f: SectionForm) => http.post(apiUrl('POST /placement/section/'), sectionBody(placementId, f));
export const updateSection = (placementId: string, id: string, f: SectionForm) =>
  http.patch(apiUrl('PATCH /placement/section/'), { pps_id: Number(id) || id, ...sectionBody(placementId, f) });
export const deleteSection = (placementId: string, s: Section) =>
  http.delete(apiUrl('DELETE /placement/section/{}', s.id), { params: { placement_id: placementId, question_count: s.questionIds.length } });

export const addSectionQuestions = (sectionId: string, questionIds: string[]) =>
  http.post(apiUrl('POST /placement/section/question/'), { section_id: Number(sectionId) || sectionId, question_ids: questionIds.map((q) => Number(q) || q) });
export const removeSectionQuestion = (sectionId: string, questionId: string) =>
  http.delete(apiUrl('DELETE /placement/section/question/{}', questionId), { params: { section_id: sectionId } });

// ---- theory questions ----

export interface TheoryOption extends OptionDraft {
  id: string;
  picture: string | null;
}

export interface TheoryQuestion {
  id: string;
  question: string;
  type: string;
  explanation: string;
  picture: string | null;
  options: TheoryOption[];
}

/** A stored picture address: http(s) only. */
function pictureOf(v: unknown): string | null {
  const s = text(v).trim();
  return /^https?:\/\//i.test(s) ? s : null;
}

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

const theoryOf = (r: Row): TheoryQuestion => ({
  id: text(r.tq_id ?? r.id),
  question: text(r.question),
  type: text(r.question_type),
  explanation: text(r.explanation),
  picture: pictureOf(r.blob ?? r.image),
  options: (Array.isArray(r.options) ? r.options : []).filter(isObject).map((o) => ({
    id: text(o.tqo_id ?? o.id),
    text: text(o.option),
    correct: truthy(o.is_correct ?? o.correct),
    picture: pictureOf(o.blob ?? o.image),
  })),
});

export async function fetchTheoryQuestions(ids: string[]): Promise<TheoryQuestion[]> {
  if (!ids.length) return [];
  const res = await http.get(apiUrl('GET /theory/questions'), { params: { ids: ids.join(',') } });
  const body = isObject(res.data) ? res.data : {};
  const list = Array.isArray(body.questions) ? body.questions : rowsOf(res.data);
  return list.filter(isObject).map(theoryOf);
}

export interface QuestionDraft {
  question: string;
  explanation: string;
  picture: File | null;
  options: { text: string; correct: boolean; picture: File | null }[];
}

const draftBody = (d: QuestionDraft) => ({
  question: d.question.trim(),
  question_type: questionTypeOf(d.options),
  explanation: d.explanation,
  has_image: Boolean(d.picture),
  options: d.options.map((o) => ({ option: o.text.trim(), is_correct: o.correct, has_image: Boolean(o.picture) })),
});

/** The option addresses of a reply: one per option that asked for a picture, in option order. */
function uploadUrls(r: Row): (string | null)[] {
  const raw = r.image_upload_urls;
  const list: unknown[] = Array.isArray(raw) ? raw : isObject(raw) ? Object.values(raw) : [];
  return list.map((v) => pictureOf(isObject(v) ? (v.upload_url ?? v.url) : v));
}

/** The picked pictures PUT to the reply's addresses; resolves how many did not get there. */
async function sendPictures(reply: Row, d: QuestionDraft): Promise<number> {
  const urls = uploadUrls(reply);
  const jobs: Promise<boolean>[] = [];
  const send = (url: string | null | undefined, file: File) => (url ? putUpload(url, file).then((r) => r.ok) : Promise.resolve(false));
  if (d.picture) jobs.push(send(pictureOf(reply.question_image_url), d.picture));
  let k = 0;
  for (const o of d.options) if (o.picture) jobs.push(send(urls[k++], o.picture));
  const done = await Promise.all(jobs);
  return done.filter((ok) => !ok).length;
}

export interface SavedQuestion {
  id: string;
  /** Pictures that were picked but could not be stored. */
  failedPictures: number;
  /** False when the question was made but could not be put in its section. */
  linked: boolean;
}

export const notLinkedText = 'The question was saved, but it could not be added to the section. Please try again.';

/** Creates a question, puts it in the section, then sends its pictures. */
export async function createTheoryQuestion(sectionId: string, d: QuestionDraft): Promise<SavedQuestion> {
  const res = await http.post(apiUrl('POST /theory/questions'), draftBody(d));
  const reply = recordOf(res.data) ?? {};
  const id = text(reply.question_id ?? reply.tq_id ?? reply.id);
  if (!id) throw new Error('The server did not return the new question.');
  const linked = await addSectionQuestions(sectionId, [id]).then(
    () => true,
    () => false,
  );
  return { id, linked, failedPictures: await sendPictures(reply, d) };
}

export async function updateTheoryQuestion(q: TheoryQuestion, d: QuestionDraft): Promise<SavedQuestion> {
  const body = draftBody(d);
  const res = await http.put(apiUrl('PUT /theory/questions'), {
    tq_id: Number(q.id) || q.id, question: body.question, question_type: body.question_type, explanation: body.explanation, has_image: body.has_image,
  });
  const opts = await http.put(apiUrl('PUT /theory/questions/options'), {
    tq_id: Number(q.id) || q.id,
    options: body.options.map((o, i) => ({ ...o, tqo_id: q.options[i]?.id ? Number(q.options[i].id) || q.options[i].id : undefined })),
  });
  const reply = { ...(recordOf(res.data) ?? {}), ...(recordOf(opts.data) ?? {}) };
  return { id: q.id, linked: true, failedPictures: await sendPictures(reply, d) };
}

// ---- coding problems ----

export interface Problem {
  id: string;
  name: string;
  difficulty: string;
}

export async function fetchProblems(q: { page: number; limit: number; name?: string }): Promise<ListPage<Problem>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit };
  if (q.name) params.name = q.name;
  const res = await http.get(apiUrl('GET /code/questions'), { params });
  const body = isObject(res.data) ? res.data : {};
  const inner = isObject(body.data) ? body.data : body;
  const list = Array.isArray(inner.questions) ? inner.questions : rowsOf(res.data);
  const rows = list.filter(isObject).map((r) => ({ id: text(r.id), name: text(r.name), difficulty: text(r.difficulty) }));
  return { rows, total: num(inner.count ?? body.count) ?? rows.length };
}

export async function fetchProblemsById(ids: string[]): Promise<Problem[]> {
  if (!ids.length) return [];
  const res = await http.get(apiUrl('GET /code/questions'), { params: { ids: ids.join(',') } });
  const body = isObject(res.data) ? res.data : {};
  const inner = isObject(body.data) ? body.data : body;
  const list = Array.isArray(inner.questions) ? inner.questions : rowsOf(res.data);
  return list.filter(isObject).map((r) => ({ id: text(r.id), name: text(r.name), difficulty: text(r.difficulty) }));
}

// ---- question sheet ----

export async function uploadQuestionSheet(sectionId: string, file: File): Promise<unknown> {
  const form = new FormData();
  form.append('file', file);
  const res = await http.post(apiUrl('POST /theory/questions/upload'), form, { params: { section_id: sectionId } });
  return res.data;
}

/** The sample sheet from the interface's own assets. */
export async function fetchSampleSheet(): Promise<Blob> {
  const res = await fetch('/bulk_theory_questions.xlsx');
  if (!res.ok) throw new Error(`sample sheet: ${res.status}`);
  const blob = await res.blob();
  // the export answers unknown paths with a page, not a sheet
  if (/text\/html/i.test(res.headers.get('content-type') ?? '')) throw new Error('sample sheet missing');
  return blob;
}

// ---- attempts ----

export interface PrepAttempt {
  id: string;
  student: string;
  attempts: number;
  start: string;
  end: string;
  status: string;
  score: string;
}

export async function fetchPrepAttempts(placementId: string, q: ListQuery): Promise<ListPage<PrepAttempt>> {
  const params: Record<string, unknown> = { page: q.page, limit: q.limit };
  if (q.school) params.school_id = q.school;
  const res = await http.get(apiUrl('GET /placement/attempt/{}', placementId), { params, ...fresh });
  const body = isObject(res.data) ? res.data : {};
  const list = Array.isArray(body.attempts) ? body.attempts : listPage<Row>(res.data).rows;
  const total = num(body.total ?? body.count) ?? listPage<Row>(res.data).total;
  const rows = list.filter(isObject).map((r) => {
    const name = text(r.name) || [text(r.first_name), text(r.last_name)].filter(Boolean).join(' ');
    const score = num(r.score ?? r.obtained_marks);
    const max = num(r.total_marks ?? r.max_score);
    return {
      id: text(r.ppa_id ?? r.attempt_id ?? r.id),
      student: name || text(r.email) || '—',
      attempts: num(r.attempt_count ?? r.no_of_attempts ?? r.attempts) ?? 1,
      start: text(r.start_time ?? r.created_at),
      end: text(r.end_time ?? r.updated_at),
      status: text(r.status ?? r.flag).toUpperCase(),
      score: score === null ? '—' : max !== null ? `${score} / ${max}` : String(score),
    };
  });
  return { rows, total: Math.max(total, rows.length) };
}
