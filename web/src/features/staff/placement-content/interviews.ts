// AI interview sets for staff: the sets, one set with its questions, and the learners' results.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage, type ListQuery } from '@/features/staff/kit/serverList';
import { isObject, num, recordOf, rowsOf, text, type Row } from '@/features/placement/records';

export interface InterviewSet {
  id: string;
  name: string;
  description: string;
  difficulty: string;
  type: string;
  createdAt: string;
  questions: { id: string; question: string }[];
}

const setOf = (r: Row): InterviewSet => ({
  id: text(r.ai_interview_id ?? r.id),
  name: text(r.name ?? r.title),
  description: text(r.description),
  difficulty: text(r.difficulty).toUpperCase(),
  type: text(r.type ?? r.interview_type).toUpperCase(),
  createdAt: text(r.created_at),
  questions: (Array.isArray(r.questions) ? r.questions : []).filter(isObject).map((q) => ({ id: text(q.tq_id ?? q.theory_question_id ?? q.id), question: text(q.question) })),
});

export const interviewSetsKey = ['staff', 'ai-interview', 'sets'] as const;

/** Every set, paged in the page: the server answers the whole list. */
export async function fetchInterviewSets(q: ListQuery): Promise<ListPage<InterviewSet>> {
  const res = await http.get(apiUrl('GET /aiinterview'));
  const all = rowsOf(res.data).map(setOf);
  const s = (q.search ?? '').toLowerCase();
  const hits = s ? all.filter((x) => x.name.toLowerCase().includes(s)) : all;
  return { rows: hits.slice((q.page - 1) * q.limit, q.page * q.limit), total: hits.length };
}

export async function fetchInterviewSet(id: string): Promise<InterviewSet | null> {
  const res = await http.get(apiUrl('GET /aiinterview'), { params: { ai_interview_id: id } });
  const r = recordOf(res.data);
  return r ? setOf(r) : null;
}

export interface InterviewForm {
  name: string;
  description: string;
  difficulty: string;
  type: string;
}

const body = (f: InterviewForm) => ({ name: f.name.trim(), description: f.description.trim(), difficulty: f.difficulty, type: f.type });

export async function createInterviewSet(f: InterviewForm): Promise<string> {
  const res = await http.post(apiUrl('POST /aiinterview'), body(f));
  const r = recordOf(res.data);
  return text(r?.ai_interview_id ?? r?.id);
}

export const updateInterviewSet = (id: string, f: InterviewForm) => http.patch(apiUrl('PATCH /aiinterview/'), { ai_interview_id: Number(id) || id, ...body(f) });
export const deleteInterviewSet = (id: string) => http.delete(apiUrl('DELETE /aiinterview'), { params: { ai_interview_id: id } });

export const addInterviewQuestion = (setId: string, question: string) =>
  http.post(apiUrl('POST /aiinterview/questions/'), { ai_interview_id: Number(setId) || setId, question: question.trim(), question_type: 'INPUT' });
export const updateInterviewQuestion = (questionId: string, question: string) =>
  http.put(apiUrl('PUT /theory/questions/'), { tq_id: Number(questionId) || questionId, question: question.trim() });
export const deleteInterviewQuestion = (setId: string, questionId: string) =>
  http.delete(apiUrl('DELETE /aiinterview/questions'), { params: { ai_interview_id: setId, theory_question_id: questionId } });

export interface InterviewResult {
  id: string;
  interview: string;
  student: string;
  takenOn: string;
  score: number | null;
}

export async function fetchInterviewResults(q: ListQuery): Promise<ListPage<InterviewResult>> {
  const res = await http.get(apiUrl('GET /admin/interviewer'), { params: { page: q.page, limit: q.limit } });
  const page = listPage<Row>(res.data);
  const rows = page.rows.filter(isObject).map((r) => ({
    id: text(r.id ?? r.result_id),
    interview: text(r.interview_name ?? r.name ?? r.title ?? r.type) || 'Interview',
    student: text(r.student_name ?? r.user_name) || [text(r.first_name), text(r.last_name)].filter(Boolean).join(' '),
    takenOn: text(r.created_at ?? r.taken_on),
    score: num(r.percentage ?? r.score),
  }));
  return { rows, total: page.total };
}
