// Questions of a cached test: texts arrive as base64 of UTF-8, picture lists as JSON texts.

export type QuestionType = 'SINGLE_CHOICE' | 'MULTIPLE_CHOICE' | 'BLANK' | string;

export interface TestOption {
  id: string;
  text: string;
  pictures: string[];
}

export interface TestQuestion {
  id: string;
  type: QuestionType;
  text: string;
  pictures: string[];
  options: TestOption[];
}

const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The UTF-8 text of a base64 value; "" when it is not base64 of valid UTF-8. */
export function decodeBase64Text(value: unknown): string {
  if (typeof value !== 'string' || value === '') return '';
  try {
    const bytes = Uint8Array.from(atob(value.replace(/\s+/g, '')), (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return '';
  }
}

/** The addresses of a picture list (JSON text of an array of texts); anything else is none. */
export function pictureList(blob: unknown): string[] {
  let v = blob;
  if (typeof v === 'string') {
    if (v.trim() === '') return [];
    try {
      v = JSON.parse(v);
    } catch {
      return [];
    }
  }
  return Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string' && s !== '') : [];
}

const idText = (v: unknown): string => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');

const answerable = new Set(['SINGLE_CHOICE', 'MULTIPLE_CHOICE', 'BLANK']);

/** The question, or null when it cannot be answered here: no object, no id, a type of no known
 * kind, or a choice without options. */
function questionOf(raw: unknown): TestQuestion | null {
  if (!isObject(raw)) return null;
  const id = idText(raw.otq_id);
  if (!id) return null;
  const type = typeof raw.otq_question_type === 'string' ? raw.otq_question_type : '';
  if (!answerable.has(type)) return null;
  const options = (Array.isArray(raw.options) ? raw.options : [])
    .filter(isObject)
    .map((o) => ({ id: idText(o.oto_id), text: decodeBase64Text(o.oto_option), pictures: pictureList(o.oto_blob) }))
    .filter((o) => o.id !== '');
  if (type !== 'BLANK' && !options.length) return null;
  return { id, type, text: decodeBase64Text(raw.otq_question), pictures: pictureList(raw.otq_blob), options };
}

/** The questions of a test's details and how many of them could not be taken. */
export function readQuestions(details: unknown): { questions: TestQuestion[]; dropped: number } {
  const list = isObject(details) ? details.questions : undefined;
  if (!Array.isArray(list)) return { questions: [], dropped: 0 };
  const questions = list.map(questionOf).filter((q): q is TestQuestion => q !== null);
  return { questions, dropped: list.length - questions.length };
}

/** The questions of a test's details; one that cannot be answered here is left out. */
export const questionsOf = (details: unknown): TestQuestion[] => readQuestions(details).questions;
