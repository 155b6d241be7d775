// The problem record of the bank (GET /code/questions/{id}) and its hints.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { CodeLanguage } from './languages';
import type { TagLike } from './tags';

export type Difficulty = 'EASY' | 'MEDIUM' | 'HARD';

export interface ParamSpec {
  name: string;
  type?: string;
}

export interface Signature {
  params?: ParamSpec[];
  returns?: string;
}

export interface Example {
  input?: unknown;
  output?: unknown;
  expected?: unknown;
  explanation?: string;
  description?: string;
}

export interface ProblemExtras {
  videoUrl?: string;
  editorialUrl?: string;
  attachmentKey?: string;
}

export interface ProblemRecord {
  id: number | string;
  name: string;
  difficulty?: string;
  /** Minutes; null when not set. */
  expected_time: number | null;
  description: string;
  /** Text, or the JSON the server sent (a list of {name, type} or an object of name → type). */
  params?: string | unknown[] | Record<string, unknown>;
  spec: Signature | null;
  signature: Signature | null;
  returns: string | null;
  /** JSON text of the examples as the server sent it (the judge takes it back unchanged), or the list itself. */
  public_test_case?: string | Example[];
  /** Text (one per line or JSON text of a list), or a list of texts. */
  constraints?: string | string[];
  extras: ProblemExtras | null;
}

export interface Hint {
  hint_id: number | string;
  hint_no: number;
  hint: string;
}

export interface LoadedProblem {
  question: ProblemRecord;
  tags: TagLike[];
  languages: CodeLanguage[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** Text as it is, numbers and booleans as text; anything else (objects, lists, null) is not text. */
const textOf = (v: unknown): string | undefined =>
  typeof v === 'string' ? v : (typeof v === 'number' && Number.isFinite(v)) || typeof v === 'boolean' ? String(v) : undefined;

const idOf = (v: unknown): number | string | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : typeof v === 'string' && v.trim() ? v : undefined;

function readSignature(v: unknown): Signature | null {
  if (!isObject(v)) return null;
  const params = Array.isArray(v.params)
    ? v.params.filter(isObject).flatMap((p) => {
        const name = textOf(p.name);
        const type = textOf(p.type);
        return name ? [type !== undefined ? { name, type } : { name }] : [];
      })
    : undefined;
  const returns = textOf(v.returns);
  return { ...(params ? { params } : {}), ...(returns !== undefined ? { returns } : {}) };
}

function readExtras(v: unknown): ProblemExtras | null {
  let x = v;
  if (typeof x === 'string') {
    try {
      x = JSON.parse(x);
    } catch {
      return null;
    }
  }
  if (!isObject(x)) return null;
  const out: ProblemExtras = {};
  for (const k of ['videoUrl', 'editorialUrl', 'attachmentKey'] as const) {
    const t = textOf(x[k]);
    if (t) out[k] = t;
  }
  return out;
}

/** One example with its texts as text; an explanation of any other type is dropped. */
function readExample(e: Record<string, unknown>): Example {
  const out: Example = {};
  if ('input' in e) out.input = e.input;
  if ('output' in e) out.output = e.output;
  if ('expected' in e) out.expected = e.expected;
  const explanation = textOf(e.explanation);
  const description = textOf(e.description);
  if (explanation !== undefined) out.explanation = explanation;
  if (description !== undefined) out.description = description;
  return out;
}

/**
 * The problem record with every field in its own type, for every page that shows a bank problem:
 * texts as text, lists as lists, fields of another type dropped. `askedId` stands in for a
 * record without a readable `id`.
 */
export function readProblemRecord(raw: Record<string, unknown>, askedId?: number | string): ProblemRecord {
  const minutes = typeof raw.expected_time === 'string' && raw.expected_time.trim() ? Number(raw.expected_time) : raw.expected_time;
  const params = typeof raw.params === 'string' || Array.isArray(raw.params) || isObject(raw.params) ? raw.params : undefined;
  const cases = raw.public_test_case;
  const constraints = raw.constraints;
  return {
    id: idOf(raw.id) ?? askedId ?? '',
    name: textOf(raw.name) ?? '',
    ...(typeof raw.difficulty === 'string' ? { difficulty: raw.difficulty } : {}),
    expected_time: typeof minutes === 'number' && Number.isFinite(minutes) && minutes > 0 ? minutes : null,
    description: textOf(raw.description) ?? '',
    ...(params !== undefined ? { params } : {}),
    spec: readSignature(raw.spec),
    signature: readSignature(raw.signature),
    returns: textOf(raw.returns) ?? null,
    ...(typeof cases === 'string' ? { public_test_case: cases } : Array.isArray(cases) ? { public_test_case: cases.filter(isObject).map(readExample) } : {}),
    ...(typeof constraints === 'string'
      ? { constraints }
      : Array.isArray(constraints)
        ? { constraints: constraints.map(textOf).filter((c): c is string => c !== undefined) }
        : {}),
    extras: readExtras(raw.extras),
  };
}

/** The reply of GET /code/questions/{id}, read; null when it carries no `question`. */
export function readProblemReply(body: unknown, askedId?: number | string): LoadedProblem | null {
  if (!isObject(body) || !isObject(body.question)) return null;
  const tags = Array.isArray(body.code_tags) ? body.code_tags : [];
  const languages = Array.isArray(body.code_languages) ? body.code_languages : [];
  return {
    question: readProblemRecord(body.question, askedId),
    tags: tags.flatMap((t) => {
      const tag = isObject(t) ? textOf(t.tag) : textOf(t);
      return tag !== undefined ? [{ tag }] : [];
    }),
    languages: languages.filter(isObject).flatMap((c) => {
      const language = textOf(c.language);
      return language ? [{ language, starter_code: textOf(c.starter_code) ?? '' }] : [];
    }),
  };
}

/** The problem, or null when the reply carries no `question`. */
export async function fetchProblem(
  problemId: string | number,
  { attachment = false, client = authorisedHttpClient }: { attachment?: boolean; client?: AxiosInstance } = {},
): Promise<LoadedProblem | null> {
  const res = await client.get(apiUrl('GET /code/questions/{}', problemId), { params: { attachment } });
  return res.status === 200 ? readProblemReply(res.data, problemId) : null;
}

/** The hints in their order; a reply without a list has none. */
export async function fetchHints(problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<Hint[]> {
  const res = await client.get(apiUrl('GET /code/questions/{}/hints', problemId));
  const list = isObject(res.data) ? res.data.hints : null;
  return (Array.isArray(list) ? list.filter(isObject) : [])
    .map((h) => ({ hint_id: h.hint_id as Hint['hint_id'], hint_no: Number(h.hint_no) || 0, hint: String(h.hint ?? '') }))
    .sort((a, b) => a.hint_no - b.hint_no);
}

/** "EASY", "MEDIUM" or "HARD"; anything else reads as MEDIUM. */
export function difficultyOf(p: Pick<ProblemRecord, 'difficulty'> | null | undefined): Difficulty {
  const d = String(p?.difficulty ?? '').toUpperCase();
  return d === 'EASY' || d === 'HARD' ? d : 'MEDIUM';
}

/** The examples of `public_test_case` (JSON text or a list); unreadable text gives none. */
export function examplesOf(p: Pick<ProblemRecord, 'public_test_case'> | null | undefined): Example[] {
  let v: unknown = p?.public_test_case;
  if (typeof v === 'string') {
    if (!v.trim()) return [];
    try {
      v = JSON.parse(v);
    } catch {
      return [];
    }
  }
  return Array.isArray(v) ? v.filter(isObject).map(readExample) : [];
}

/** An example's expected output: `output`, else `expected`. */
export const exampleOutput = (e: Example): unknown => (e.output !== undefined ? e.output : e.expected);

/** The text of `public_test_case` as the judge takes it in `case`, or undefined when there is none. */
export function publicCaseText(p: Pick<ProblemRecord, 'public_test_case'> | null | undefined): string | undefined {
  const v = p?.public_test_case;
  if (v === null || v === undefined || v === '') return undefined;
  return typeof v === 'string' ? v : JSON.stringify(v);
}

/** Only http and https addresses are used as links. */
export function webAddress(v: unknown): string | null {
  if (typeof v !== 'string' || !v.trim()) return null;
  try {
    const u = new URL(v.trim());
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
  } catch {
    return null;
  }
}

/** The problem page's document title: "{name} · Coding Problems", or "Coding Problem" while it loads. */
export const problemPageTitle = (name: string | null | undefined): string => (name ? `${name} · Coding Problems` : 'Coding Problem');

/** The route's query names a contest attempt: the contest layout's, not the practice page's. */
export function isContestQuery(query: Record<string, unknown>): boolean {
  const given = (v: unknown) => (Array.isArray(v) ? v.length > 0 && v[0] !== '' : v !== undefined && v !== null && v !== '');
  return given(query.hackathonId) || given(query.attachmentId);
}
