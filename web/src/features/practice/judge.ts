// Runs and submissions: one POST /code/submit to the server's judge, its reply, the verdict of a
// submission and the texts of failed requests.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { ShortKey } from './languages';

export interface JudgeOutput {
  passed: boolean;
  error?: string;
  result?: unknown;
  expected?: unknown;
  input?: unknown;
}

export interface JudgeResult {
  output: JudgeOutput;
  /** Seconds, when the judge measured them. */
  time?: number;
}

export interface SubmitBody {
  question_id: number | string;
  lang: ShortKey;
  code: string;
  /** JSON text of the cases to run; a submission leaves it out. */
  case?: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** Reads the judge's reply; a reply without `output` is a failed run. */
export function readJudgeReply(body: unknown): JudgeResult {
  const o = isObject(body) && isObject(body.output) ? body.output : {};
  const time = isObject(body) ? Number(body.time) : NaN;
  return {
    output: {
      passed: o.passed === true,
      ...(typeof o.error === 'string' && o.error ? { error: o.error } : {}),
      ...('result' in o ? { result: o.result } : {}),
      ...('expected' in o ? { expected: o.expected } : {}),
      ...('input' in o ? { input: o.input } : {}),
    },
    ...(Number.isFinite(time) ? { time } : {}),
  };
}

export async function submitCode(body: SubmitBody, client: AxiosInstance = authorisedHttpClient): Promise<JudgeResult> {
  const res = await client.post(apiUrl('POST /code/submit'), body);
  return readJudgeReply(res.data);
}

export const fallbackError = 'Syntax Error: Failed to execute the code';

interface RequestError {
  message?: unknown;
  response?: { data?: unknown };
}

/** The request got no answer from the server. */
export const unanswered = (e: unknown): boolean => !(e as RequestError | null)?.response;

/** "{message} — {detailed}" when both exist and differ, else either, else the error's own message. */
export function requestErrorText(e: unknown): string {
  const err = (e ?? {}) as RequestError;
  const data = isObject(err.response?.data) ? err.response.data : {};
  const text = (v: unknown) => (typeof v === 'string' && v.trim() ? v.trim() : '');
  const message = text(data.message);
  const detailed = text(data.detailed);
  if (message && detailed && message !== detailed) return `${message} — ${detailed}`;
  return message || detailed || text(err.message) || fallbackError;
}

export type Verdict = 'accepted' | 'compile' | 'slow' | 'crash' | 'wrong';

/** A submission's verdict from its outcome and error text. */
export function verdictOf(output: Pick<JudgeOutput, 'passed' | 'error'>): Verdict {
  if (output.passed) return 'accepted';
  const e = String(output.error ?? '').toLowerCase();
  if (['syntax', 'compile', 'error:'].some((w) => e.includes(w))) return 'compile';
  if (['time limit', 'timeout', 'timed out'].some((w) => e.includes(w))) return 'slow';
  if (['indexerror', 'panic', 'segmentation fault', 'nullpointer', 'exception', 'runtime error'].some((w) => e.includes(w))) return 'crash';
  return 'wrong';
}

export const offlineRunText = "You're offline, so this didn't run. Your code is still here: try again once you're back online.";
