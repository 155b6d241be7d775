// The staff problem editor: the checks a problem must pass before it is saved, and the record
// POST/PATCH /code/questions takes (JSON texts, values in their parameter's type).
export const paramTypes = ['Integer', 'Float', 'String', 'Char', 'Boolean', 'Custom'] as const;
export type ParamType = (typeof paramTypes)[number];
export const editorLanguages = ['javascript', 'python', 'java'] as const;
/** Custom parameter types run only in these. */
export const customTypeLanguages = ['javascript', 'python'];
export const customTypeNote = 'Note: Only JavaScript and Python are supported for custom types';
export const publicCaseCount = 2;
export const minimumCases = 3;

export interface EditorParam {
  key: string;
  type: ParamType;
}

export interface EditorCase {
  /** Parameter key → the value as typed. */
  input: Record<string, string>;
  output: string;
}

export interface ProblemDraft {
  id: string | null;
  name: string;
  description: string;
  difficulty: string;
  category: string;
  visibility: 'Public' | 'Private' | '';
  returnType: string;
  languages: string[];
  tagIds: string[];
  params: EditorParam[];
  cases: EditorCase[];
  /** "All", an institute id, or "" for the user's own institute. */
  school: string;
}

export const emptyDraft = (): ProblemDraft => ({
  id: null,
  name: '',
  description: '',
  difficulty: 'EASY',
  category: 'DSA',
  visibility: 'Public',
  returnType: 'Integer',
  languages: [],
  tagIds: [],
  params: [{ key: '', type: 'Integer' }],
  cases: [],
  school: '',
});

export type Converted = { ok: true; value: unknown } | { ok: false };

/** A typed value in its parameter's type; anything that does not convert is refused, never NaN or null. */
export function convertValue(text: string, type: ParamType | string): Converted {
  const t = text.trim();
  if (!t) return { ok: false };
  switch (type) {
    case 'Integer':
      return /^[-+]?\d+$/.test(t) && Number.isSafeInteger(Number(t)) ? { ok: true, value: Number(t) } : { ok: false };
    case 'Float':
      return /^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(t) ? { ok: true, value: Number(t) } : { ok: false };
    case 'Boolean':
      return t === 'true' || t === 'false' ? { ok: true, value: t === 'true' } : { ok: false };
    case 'Char':
      return [...text].length === 1 ? { ok: true, value: text } : { ok: false };
    case 'String':
      return { ok: true, value: text };
    default:
      // Custom: JSON when it reads as JSON, else the text itself
      try {
        return { ok: true, value: JSON.parse(t) };
      } catch {
        return { ok: true, value: text };
      }
  }
}

function caseComplete(c: EditorCase, params: readonly EditorParam[]): boolean {
  return c.output.trim() !== '' && params.every((p) => convertValue(c.input[p.key] ?? '', p.type).ok);
}

/** The first check the draft fails, in the editor's order, or null. */
export function problemDraftError(d: ProblemDraft): string | null {
  if (!d.languages.length) return 'Select at least one language';
  if (!d.tagIds.length) return 'Please add tags';
  if (!d.description.trim()) return 'Please add description';
  if (!d.name.trim() || !d.difficulty || !d.category || !d.visibility || !d.returnType) return 'All fields are required';
  if (!d.params.length) return 'You need at least one parameter';
  if (d.params.some((p) => !p.key.trim())) return 'All parameters must have keys';
  if (!d.cases.length) return 'You need at least one test case';
  if (d.cases.length < minimumCases) return 'Please add at least 3 test cases';
  if (d.cases.some((c) => !caseComplete(c, d.params))) return 'All test cases must have complete inputs and outputs';
  if (d.params.some((p) => p.type === 'Custom') && d.languages.some((l) => !customTypeLanguages.includes(l))) return customTypeNote;
  return null;
}

export interface SchoolId {
  Valid: boolean;
  Int16: number;
}

export function schoolIdOf(school: string, ownSchoolId: number | null): SchoolId {
  if (school === 'All') return { Valid: false, Int16: 0 };
  const chosen = Number(school);
  if (school && Number.isInteger(chosen)) return { Valid: true, Int16: chosen };
  return ownSchoolId ? { Valid: true, Int16: ownSchoolId } : { Valid: false, Int16: 0 };
}

/** The body to save; call after `problemDraftError` says null. */
export function problemBody(d: ProblemDraft, ownSchoolId: number | null) {
  const cases = d.cases.map((c) => ({
    input: Object.fromEntries(d.params.map((p) => [p.key.trim(), (convertValue(c.input[p.key] ?? '', p.type) as { value: unknown }).value])),
    output: c.output,
  }));
  return {
    question: {
      id: d.id ?? undefined,
      name: d.name.trim(),
      description: d.description,
      type: d.category || 'DSA',
      difficulty: d.difficulty,
      allowed_languages: JSON.stringify(d.languages),
      params: JSON.stringify(Object.fromEntries(d.params.map((p) => [p.key.trim(), p.type]))),
      constraints: '',
      public_test_case: JSON.stringify(cases.slice(0, publicCaseCount)),
      visible: d.visibility === 'Public',
      return_type: d.returnType,
      school_id: schoolIdOf(d.school, ownSchoolId),
    },
    tags: d.tagIds.map((t) => (Number.isFinite(Number(t)) ? Number(t) : t)),
    test_case: JSON.stringify(cases),
  };
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const parsed = (v: unknown): unknown => {
  if (typeof v !== 'string') return v;
  try {
    return JSON.parse(v);
  } catch {
    return null;
  }
};
const shown = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : JSON.stringify(v));

/** A stored problem (GET /code/questions/{id}) as a draft to edit. */
export function draftOf(body: unknown): ProblemDraft {
  const b = isObject(body) ? body : {};
  const q = isObject(b.question) ? b.question : b;
  const paramsRaw = parsed(q.params);
  const params: EditorParam[] = isObject(paramsRaw)
    ? Object.entries(paramsRaw).map(([key, type]) => ({ key, type: (paramTypes as readonly string[]).includes(String(type)) ? (type as ParamType) : 'Custom' }))
    : [];
  const casesRaw = parsed(q.test_case ?? b.test_case ?? q.public_test_case);
  const cases: EditorCase[] = (Array.isArray(casesRaw) ? casesRaw : []).filter(isObject).map((c) => ({
    input: Object.fromEntries(Object.entries(isObject(c.input) ? c.input : {}).map(([k, v]) => [k, shown(v)])),
    output: shown(c.output),
  }));
  const langs = parsed(q.allowed_languages);
  const tagsRaw = Array.isArray(b.code_tags) ? b.code_tags : Array.isArray(q.tags) ? q.tags : [];
  const school = isObject(q.school_id) ? (q.school_id.Valid ? String(q.school_id.Int16) : 'All') : q.school_id ? String(q.school_id) : '';
  return {
    id: q.id === undefined || q.id === null ? null : String(q.id),
    name: shown(q.name),
    description: shown(q.description),
    difficulty: shown(q.difficulty) || 'EASY',
    category: shown(q.type) || 'DSA',
    visibility: q.visible === false || q.visible === 0 ? 'Private' : 'Public',
    returnType: shown(q.return_type) || 'Integer',
    languages: Array.isArray(langs) ? langs.map(String) : [],
    tagIds: tagsRaw.map((t) => (isObject(t) ? String(t.tag_id ?? t.id ?? '') : String(t))).filter(Boolean),
    params: params.length ? params : [{ key: '', type: 'Integer' }],
    cases,
    school,
  };
}
