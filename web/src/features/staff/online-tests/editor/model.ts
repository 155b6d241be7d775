// The test editor's records: the test as loaded and sent, its questions kept as a list linked by
// id in both directions, and the rules that edit a question.
import { decodeTestText } from '@/features/online-tests/text';
import { flag, isObject, num, text } from '@/features/online-tests/testData';
import { serverId, type ServerId } from '@/features/online-tests/serverId';

export type QuestionType = 'SINGLE_CHOICE' | 'MULTIPLE_CHOICE' | 'BLANK';
export const questionTypes: QuestionType[] = ['SINGLE_CHOICE', 'MULTIPLE_CHOICE', 'BLANK'];
export const questionTypeLabel: Record<QuestionType, string> = {
  SINGLE_CHOICE: 'Single Choice',
  MULTIPLE_CHOICE: 'Multiple Choice',
  BLANK: 'Fill in the Blank',
};
export const maxOptions = 4;
export const newTestTitle = 'New Test';

export interface EditorOption {
  oto_id: string;
  oto_question_id: string;
  oto_option: string;
  oto_is_answer: boolean;
  /** Picture addresses; while an attached picture waits for its upload the first entry is its media type. */
  oto_blob: string[];
  /** The attached picture, kept in the page only. */
  oto_file?: File | null;
  /** A stored option's id in the type the server sent it, kept in the page only. */
  oto_server_id?: ServerId;
}

export interface EditorQuestion {
  otq_id: string;
  otq_question: string;
  otq_question_type: QuestionType;
  otq_blob: string[];
  otq_file?: File | null;
  otq_test_id: string;
  otq_marks: number;
  otq_prev_ques_id: string | null;
  otq_next_ques_id: string | null;
  otq_active: boolean;
  otq_answer: string;
  options: EditorOption[];
  /** A stored question's id in the type the server sent it, kept in the page only. */
  otq_server_id?: ServerId;
}

export interface EditorForm {
  ot_title: string;
  ot_desc: string;
  ot_campus_id: number | null;
  ot_passing_percentage: number;
  ot_duration: number;
  ot_maximum_attempts: number;
  ot_start_date: string;
  ot_end_date: string;
  ot_is_draft: boolean;
  ot_is_active: boolean;
}

export interface Mappings {
  courseMappings: number[];
  semesterMappings: number[];
  divMappings: string[];
}

export interface EditorTest extends EditorForm {
  ot_id: string;
  /** The id in the type the server sent it, for the requests that carry it back. */
  ot_server_id?: ServerId;
  questions: EditorQuestion[];
  mappings: Mappings;
}

export const noMappings = (): Mappings => ({ courseMappings: [], semesterMappings: [], divMappings: [] });

export const newTestForm = (campus: number | null = null): EditorForm => ({
  ot_title: newTestTitle,
  ot_desc: '',
  ot_campus_id: campus,
  ot_passing_percentage: 0,
  ot_duration: 30,
  ot_maximum_attempts: 1,
  ot_start_date: '',
  ot_end_date: '',
  ot_is_draft: true,
  ot_is_active: false,
});

export const formOf = (t: EditorTest): EditorForm => ({
  ot_title: t.ot_title,
  ot_desc: t.ot_desc,
  ot_campus_id: t.ot_campus_id,
  ot_passing_percentage: t.ot_passing_percentage,
  ot_duration: t.ot_duration,
  ot_maximum_attempts: t.ot_maximum_attempts,
  ot_start_date: t.ot_start_date,
  ot_end_date: t.ot_end_date,
  ot_is_draft: t.ot_is_draft,
  ot_is_active: t.ot_is_active,
});

/** A picture list from the wire: JSON text (or a list already); unreadable text is empty. */
export function readBlob(raw: unknown): string[] {
  let v = raw;
  if (typeof raw === 'string') {
    if (!raw.trim()) return [];
    try {
      v = JSON.parse(raw);
    } catch {
      return [];
    }
  }
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
}

const idOrNull = (v: unknown) => (v === undefined || v === null || v === '' ? null : String(v));
const typeOf = (v: unknown): QuestionType => (questionTypes.includes(v as QuestionType) ? (v as QuestionType) : 'SINGLE_CHOICE');
const keys = (v: unknown) => (isObject(v) ? Object.keys(v) : []);
const intKeys = (v: unknown) => keys(v).map((k) => Number.parseInt(k, 10)).filter(Number.isFinite);

function readOption(raw: unknown, questionId: string): EditorOption | null {
  if (!isObject(raw)) return null;
  return {
    oto_id: text(raw.oto_id),
    oto_question_id: text(raw.oto_question_id) || questionId,
    oto_option: text(raw.oto_option),
    oto_is_answer: flag(raw.oto_is_answer),
    oto_blob: readBlob(raw.oto_blob),
    ...(raw.oto_id === undefined || raw.oto_id === null || raw.oto_id === '' ? {} : { oto_server_id: serverId(raw.oto_id) }),
  };
}

export function readEditorQuestion(raw: unknown): EditorQuestion | null {
  if (!isObject(raw)) return null;
  const id = text(raw.otq_id);
  if (!id) return null;
  const type = typeOf(raw.otq_question_type);
  return {
    otq_id: id,
    otq_question: text(raw.otq_question),
    otq_question_type: type,
    otq_blob: readBlob(raw.otq_blob),
    otq_test_id: text(raw.otq_test_id),
    otq_marks: num(raw.otq_marks) || 1,
    otq_prev_ques_id: idOrNull(raw.otq_prev_ques_id),
    otq_next_ques_id: idOrNull(raw.otq_next_ques_id),
    otq_active: raw.otq_active === undefined ? true : flag(raw.otq_active),
    otq_answer: text(raw.otq_answer),
    options: (Array.isArray(raw.options) ? raw.options : []).map((o) => readOption(o, id)).filter((o): o is EditorOption => o !== null),
    otq_server_id: serverId(raw.otq_id),
  };
}

/** The test of GET /test/v2/details: its `data`. */
export function readEditorTest(body: unknown, id: string): EditorTest {
  const outer = isObject(body) ? body : {};
  const r = isObject(outer.data) ? outer.data : outer;
  const campus = r.ot_campus_id === undefined || r.ot_campus_id === null || r.ot_campus_id === '' ? null : num(r.ot_campus_id);
  const hasId = r.ot_id !== undefined && r.ot_id !== null && r.ot_id !== '';
  return {
    ot_id: text(r.ot_id) || id,
    ot_server_id: hasId ? serverId(r.ot_id) : id,
    ot_title: text(r.ot_title),
    ot_desc: text(r.ot_desc),
    ot_campus_id: campus,
    ot_passing_percentage: num(r.ot_passing_percentage),
    ot_duration: num(r.ot_duration),
    ot_maximum_attempts: num(r.ot_maximum_attempts),
    ot_start_date: text(r.ot_start_date),
    ot_end_date: text(r.ot_end_date),
    ot_is_draft: flag(r.ot_is_draft),
    ot_is_active: flag(r.ot_is_active),
    questions: (Array.isArray(r.questions) ? r.questions : []).map(readEditorQuestion).filter((q): q is EditorQuestion => q !== null),
    mappings: { courseMappings: intKeys(r.cats), semesterMappings: intKeys(r.sub_cats), divMappings: keys(r.divisions) },
  };
}

/** Whether a question has never been saved: its id is still the page's own. */
export const isUnsaved = (q: Pick<EditorQuestion, 'otq_id'>) => q.otq_id.startsWith('ques');

let lastMs = 0;
/** Milliseconds for new ids, never the same twice in one page. */
export function idClock(now = Date.now()): number {
  lastMs = Math.max(now, lastMs + 1);
  return lastMs;
}

const emptyOption = (questionId: string, id: string): EditorOption => ({ oto_id: id, oto_question_id: questionId, oto_option: '', oto_is_answer: false, oto_blob: [] });
const twoOptions = (questionId: string) => [emptyOption(questionId, `${questionId}-opt1`), emptyOption(questionId, `${questionId}-opt2`)];

/** Appends an empty "Single Choice" question linked after the former last one. */
export function appendQuestion(list: EditorQuestion[], ms = idClock()): EditorQuestion[] {
  const id = `ques${ms}`;
  const last = list[list.length - 1];
  const q: EditorQuestion = {
    otq_id: id,
    otq_question: '',
    otq_question_type: 'SINGLE_CHOICE',
    otq_blob: [],
    otq_file: null,
    otq_test_id: 'test1',
    otq_marks: 1,
    otq_prev_ques_id: last ? last.otq_id : null,
    otq_next_ques_id: null,
    otq_active: true,
    otq_answer: '',
    options: twoOptions(id),
  };
  return [...list.slice(0, -1), ...(last ? [{ ...last, otq_next_ques_id: id }] : []), q];
}

/** Removes a question and links its neighbours to each other. */
export function removeQuestion(list: EditorQuestion[], id: string): EditorQuestion[] {
  const gone = list.find((q) => q.otq_id === id);
  if (!gone) return list;
  return list
    .filter((q) => q.otq_id !== id)
    .map((q) => {
      if (q.otq_id === gone.otq_prev_ques_id) return { ...q, otq_next_ques_id: gone.otq_next_ques_id };
      if (q.otq_id === gone.otq_next_ques_id) return { ...q, otq_prev_ques_id: gone.otq_prev_ques_id };
      return q;
    });
}

export const replaceQuestion = (list: EditorQuestion[], q: EditorQuestion) => list.map((x) => (x.otq_id === q.otq_id ? q : x));

export function setQuestionType(q: EditorQuestion, type: QuestionType): EditorQuestion {
  let options = q.options;
  if (type === 'BLANK') options = [];
  else if (!options.length) options = twoOptions(q.otq_id);
  if (type === 'SINGLE_CHOICE' && options.filter((o) => o.oto_is_answer).length > 1) options = options.map((o) => ({ ...o, oto_is_answer: false }));
  return { ...q, otq_question_type: type, otq_answer: '', options };
}

/** "Single Choice": the marked option becomes the only correct one; "Multiple Choice": it toggles. */
export function markOption(q: EditorQuestion, index: number): EditorQuestion {
  const single = q.otq_question_type === 'SINGLE_CHOICE';
  return {
    ...q,
    options: q.options.map((o, i) => (i === index ? { ...o, oto_is_answer: single ? true : !o.oto_is_answer } : single ? { ...o, oto_is_answer: false } : o)),
  };
}

export function addOption(q: EditorQuestion, ms = idClock()): EditorQuestion {
  if (q.options.length >= maxOptions) return q;
  return { ...q, options: [...q.options, emptyOption(q.otq_id, `opt${ms}`)] };
}

export const removeOption = (q: EditorQuestion, index: number): EditorQuestion => ({ ...q, options: q.options.filter((_, i) => i !== index) });

/** Invisible characters dropped, special blanks made plain, ends trimmed: a "Fill in the Blank" answer as compared. */
export const normaliseBlank = (t: string) =>
  t.replace(/[\u200B\u2060\uFEFF\u00AD]/g, '').replace(/[\u00A0\u2007\u202F]/g, ' ').trim();

/** A question with its texts decoded, as the edit card works on it. */
export const decodedCopy = (q: EditorQuestion): EditorQuestion => ({
  ...q,
  otq_question: decodeTestText(q.otq_question),
  otq_answer: decodeTestText(q.otq_answer),
  options: q.options.map((o) => ({ ...o, oto_option: decodeTestText(o.oto_option) })),
});

/** Where a picture being prepared goes: a question, or one of its options. */
export interface PictureTarget {
  questionId: string;
  optionId?: string;
}

/**
 * The list with the prepared picture attached (its media type first in the picture list); null
 * when the question or option went away, or its card closed, while the picture was prepared.
 */
export function attachPicture(list: EditorQuestion[], target: PictureTarget, file: File, cardOpen = true): EditorQuestion[] | null {
  const q = list.find((x) => x.otq_id === target.questionId);
  if (!q || !cardOpen) return null;
  if (target.optionId === undefined) return replaceQuestion(list, { ...q, otq_file: file, otq_blob: [file.type, ...q.otq_blob.slice(1)] });
  if (!q.options.some((o) => o.oto_id === target.optionId)) return null;
  const options = q.options.map((o) => (o.oto_id === target.optionId ? { ...o, oto_file: file, oto_blob: [file.type, ...o.oto_blob.slice(1)] } : o));
  return replaceQuestion(list, { ...q, options });
}

/** A picture's remove button: no addresses, no file. */
export function detachPicture(list: EditorQuestion[], target: PictureTarget): EditorQuestion[] {
  const q = list.find((x) => x.otq_id === target.questionId);
  if (!q) return list;
  if (target.optionId === undefined) return replaceQuestion(list, { ...q, otq_file: null, otq_blob: [] });
  return replaceQuestion(list, { ...q, options: q.options.map((o) => (o.oto_id === target.optionId ? { ...o, oto_file: null, oto_blob: [] } : o)) });
}
