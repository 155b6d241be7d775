// The contest layout's side of the bank problems: its language table and availability rule, the
// countdown text, the submit label of a sequence, and the lists its drawer and code viewer read.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { languageByName, type LanguageName, type ProblemLanguage, type ShortKey } from './languages';
import { readSubmission, type PastSubmission } from './submissions';
import type { TagLike } from './tags';
import { fallbackError } from './judge';

export interface ContestLanguage {
  language: ProblemLanguage;
  /** The selector's short tag: "JS", "PY", "JV", "C++", "C". */
  tag: string;
}

const tags: Record<LanguageName, string> = { javascript: 'JS', python: 'PY', java: 'JV', cpp: 'C++', c: 'C' };

/** The selector's order. */
export const contestLanguages: readonly ContestLanguage[] = (['javascript', 'python', 'java', 'cpp', 'c'] as const).map((n) => ({
  language: languageByName(n)!,
  tag: tags[n],
}));

/** The order in which the first available language is picked. */
const pickOrder: readonly LanguageName[] = ['javascript', 'python', 'cpp', 'c', 'java'];

const hasStarter = (starters: Partial<Record<ShortKey, string>>, l: ProblemLanguage) => Boolean(starters[l.short]?.trim());

/** The languages whose starter code is not blank, in the selector's order. */
export function contestAvailable(starters: Partial<Record<ShortKey, string>>): ContestLanguage[] {
  return contestLanguages.filter((c) => hasStarter(starters, c.language));
}

/** The current language once the starters changed: kept when available, else the first available, else JavaScript. */
export function currentAfterStarters(current: LanguageName, starters: Partial<Record<ShortKey, string>>): LanguageName {
  if (hasStarter(starters, languageByName(current)!)) return current;
  return pickOrder.find((n) => hasStarter(starters, languageByName(n)!)) ?? 'javascript';
}

/** "{hh}H:{mm}M:{ss}S". */
export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(s / 3600))}H:${two(Math.floor((s % 3600) / 60))}M:${two(s % 60)}S`;
}

export interface SubmitLabelInput {
  /** The submission belongs to a sequence of problems. */
  show: boolean;
  /** This is the sequence's last problem. */
  current: boolean;
  /** The last problem finishes the sequence (the placement runner's does not). */
  finishesThere?: boolean;
}

export function submitLabel({ show, current, finishesThere = true }: SubmitLabelInput): string {
  if (!show) return 'Submit';
  return current && finishesThere ? 'Submit & Finish' : 'Submit & Next';
}

/** Ids in requests of at most `size`. */
export function idBatches<T>(ids: readonly T[], size = 80): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < ids.length; i += size) out.push(ids.slice(i, i + size));
  return out;
}

/** The placement runner's paths switch on the statement's examples and hints. */
export const isPlacementRunnerPath = (path: string): boolean => /^\/(app\/)?placement_preparation(\/|\?|$)/.test(path);

/** A bank row of the problem list. */
export interface BankQuestion {
  id: number | string;
  name: string;
  difficulty: string;
  tags: TagLike[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function readBankQuestion(q: Record<string, unknown>): BankQuestion {
  const tagList = q.code_tags ?? q.tags;
  return {
    id: (q.id ?? q.question_id) as BankQuestion['id'],
    name: typeof q.name === 'string' ? q.name : '',
    difficulty: typeof q.difficulty === 'string' ? q.difficulty : '',
    tags: Array.isArray(tagList) ? tagList.map((t) => (typeof t === 'string' ? { tag: t } : isObject(t) ? (t as TagLike) : {})) : [],
  };
}

export function readQuestions(body: unknown): { questions: BankQuestion[]; count: number } {
  const b = isObject(body) && isObject(body.data) && !Array.isArray(body.questions) ? body.data : body;
  const list = isObject(b) ? b.questions : Array.isArray(b) ? b : null;
  const questions = (Array.isArray(list) ? list.filter(isObject) : []).map(readBankQuestion);
  const count = isObject(b) ? Number(b.count) : NaN;
  return { questions, count: Number.isFinite(count) ? count : questions.length };
}

export const bankPageSize = 20;

export async function fetchBankPage(page: number, client: AxiosInstance = authorisedHttpClient) {
  const res = await client.get(apiUrl('GET /code/questions'), { params: { page, limit: bankPageSize } });
  return readQuestions(res.data);
}

/** The details of many problems, asked 80 ids a request, replies joined. */
export async function fetchQuestionsByIds(ids: readonly (number | string)[], client: AxiosInstance = authorisedHttpClient): Promise<BankQuestion[]> {
  const replies = await Promise.all(
    idBatches(ids).map((batch) => client.get(apiUrl('GET /code/questions'), { params: { ids: batch.join(',') } })),
  );
  return replies.flatMap((r) => readQuestions(r.data).questions);
}

/** The ids of the problems the user has solved (GET /code/passed). */
export async function fetchPassedIds(client: AxiosInstance = authorisedHttpClient): Promise<Set<string>> {
  const res = await client.get(apiUrl('GET /code/passed'));
  const b = res.data;
  const list = Array.isArray(b) ? b : isObject(b) ? (Array.isArray(b.data) ? b.data : Array.isArray(b.passed) ? b.passed : Array.isArray(b.questions) ? b.questions : []) : [];
  return new Set(list.map((p: unknown) => String(isObject(p) ? p.question_id ?? p.id : p)));
}

/** Every submission of one contest attempt (GET /code/submissions/attachment/{id}), in the server's order. */
export async function fetchAttemptSubmissions(attachmentId: number | string, client: AxiosInstance = authorisedHttpClient): Promise<PastSubmission[]> {
  const res = await client.get(apiUrl('GET /code/submissions/attachment/{}', attachmentId));
  const b = res.data;
  const list = Array.isArray(b) ? b : isObject(b) ? (Array.isArray(b.submissions) ? b.submissions : b.data) : null;
  return (Array.isArray(list) ? list.filter(isObject) : []).map(readSubmission);
}

interface RequestError {
  message?: unknown;
  response?: { data?: unknown };
}

/** A failed contest request's text: the reply's `message`, else the error's own message. */
export function contestErrorText(e: unknown): string {
  const err = (e ?? {}) as RequestError;
  const data = isObject(err.response?.data) ? err.response.data : {};
  const pick = (v: unknown) => (typeof v === 'string' && v.trim() ? v.trim() : '');
  return pick(data.message) || pick(err.message) || fallbackError;
}
