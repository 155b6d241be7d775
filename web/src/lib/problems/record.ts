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
  name?: string;
  difficulty?: string;
  expected_time?: number | string | null;
  description?: string | null;
  params?: unknown;
  spec?: Signature | null;
  signature?: Signature | null;
  returns?: string | null;
  public_test_case?: string | Example[] | null;
  constraints?: unknown;
  extras?: ProblemExtras | null;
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

/** The problem, or null when the reply carries no `question`. */
export async function fetchProblem(
  problemId: string | number,
  { attachment = false, client = authorisedHttpClient }: { attachment?: boolean; client?: AxiosInstance } = {},
): Promise<LoadedProblem | null> {
  const res = await client.get(apiUrl('GET /code/questions/{}', problemId), { params: { attachment } });
  const body = res.data;
  if (res.status !== 200 || !isObject(body) || !isObject(body.question)) return null;
  return {
    question: body.question as unknown as ProblemRecord,
    tags: Array.isArray(body.code_tags) ? (body.code_tags.filter(isObject) as TagLike[]) : [],
    languages: Array.isArray(body.code_languages) ? (body.code_languages.filter(isObject) as unknown as CodeLanguage[]) : [],
  };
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
  return Array.isArray(v) ? v.filter(isObject).map((e) => e as Example) : [];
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

/** The route's query names a contest attempt: the contest layout's, not the practice page's. */
export function isContestQuery(query: Record<string, unknown>): boolean {
  const given = (v: unknown) => (Array.isArray(v) ? v.length > 0 && v[0] !== '' : v !== undefined && v !== null && v !== '');
  return given(query.hackathonId) || given(query.attachmentId);
}
