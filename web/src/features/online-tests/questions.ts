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

function questionOf(raw: unknown): TestQuestion | null {
  if (!isObject(raw)) return null;
  const id = idText(raw.otq_id);
  if (!id) return null;
  const options = (Array.isArray(raw.options) ? raw.options : [])
    .filter(isObject)
    .map((o) => ({ id: idText(o.oto_id), text: decodeBase64Text(o.oto_option), pictures: pictureList(o.oto_blob) }))
    .filter((o) => o.id !== '');
  return {
    id,
    type: typeof raw.otq_question_type === 'string' ? raw.otq_question_type : '',
    text: decodeBase64Text(raw.otq_question),
    pictures: pictureList(raw.otq_blob),
    options,
  };
}

/** The questions of a test's details; a question that cannot be read (no object, no id) is left out. */
export function questionsOf(details: unknown): TestQuestion[] {
  const list = isObject(details) ? details.questions : undefined;
  if (!Array.isArray(list)) return [];
  return list.map(questionOf).filter((q): q is TestQuestion => q !== null);
}
