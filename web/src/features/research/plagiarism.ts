// The research assistant's plagiarism checks: the free check (started, then polled as a server
// operation), the premium check, credits, and the reading of a report.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { pollOperation } from '@/features/staff/kit/operations';
import { httpUrl } from '@/lib/httpUrl';

export const minChars = 50;
export const maxChars = 10_000;
export const tooShortText = 'Minimum 50 characters required';
export const charCountText = (n: number) => `${n} / ${maxChars} chars`;

/** The detector's three-letter codes and the two-letter codes the server takes; anything else is "en". */
export const languageCodes: Readonly<Record<string, string>> = {
  eng: 'en', spa: 'es', fra: 'fr', deu: 'de', hin: 'hi', por: 'pt', rus: 'ru', jpn: 'ja', kor: 'ko',
  cmn: 'zh', ara: 'ar', ita: 'it', nld: 'nl', pol: 'pl', tur: 'tr', vie: 'vi', tha: 'th', und: 'en',
};

export const languageCode = (detected: string) => languageCodes[detected] ?? 'en';

export async function detectLanguage(text: string): Promise<string> {
  const { franc } = await import('franc-min');
  return languageCode(franc(text));
}

export type Severity = 'high' | 'medium' | 'low';

/** The premium report's severity from its score. */
export const severityOf = (score: number): Severity => (score > 65 ? 'high' : score > 35 ? 'medium' : 'low');

/** A similarity as a percentage: values up to 1 are fractions. */
export const similarityPercent = (v: number) => (v <= 1 ? v * 100 : v);

export interface Source {
  title: string;
  /** Only http(s) addresses; anything else is shown as plain text. */
  url: string | null;
  urlText: string;
  similarity: number;
}

export interface Report {
  type: 'free' | 'premium';
  score: number;
  severity: Severity;
  words: number;
  sources: Source[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
export const wordCount = (text: string) => (text.trim() ? text.trim().split(/\s+/).length : 0);

function sourceOf(raw: unknown): Source | null {
  if (!isObject(raw)) return null;
  const link = String(raw.url ?? raw.link ?? raw.source ?? '');
  return {
    title: String(raw.title ?? raw.name ?? (link || 'Source')),
    url: httpUrl(link),
    urlText: link,
    similarity: similarityPercent(num(raw.similarity ?? raw.similarity_score ?? raw.score ?? raw.percent)),
  };
}

const sources = (list: unknown) =>
  (Array.isArray(list) ? list : [])
    .map(sourceOf)
    .filter((s): s is Source => s !== null)
    .sort((a, b) => b.similarity - a.similarity);

const severities: readonly string[] = ['high', 'medium', 'low'];

/** The free check's result: the score rounded, the server's severity (else "low"), matches by similarity. */
export function freeReport(result: unknown, text: string): Report {
  const r = isObject(result) ? result : {};
  const severity = String(r.severity ?? '').toLowerCase();
  return {
    type: 'free',
    score: Math.round(similarityPercent(num(r.similarity_score))),
    severity: (severities.includes(severity) ? severity : 'low') as Severity,
    words: num(r.word_count) || wordCount(text),
    sources: sources(r.matches),
  };
}

/** The premium check's reply; its severity is worked out from the score. */
export function premiumReport(reply: unknown, text: string): Report {
  const outer = isObject(reply) ? reply : {};
  const r = isObject(outer.data) ? outer.data : isObject(outer.result) ? outer.result : outer;
  const score = Math.round(similarityPercent(num(r.score ?? r.plagiarism_score ?? r.similarity_score ?? r.percent)));
  return { type: 'premium', score, severity: severityOf(score), words: num(r.word_count ?? r.words) || wordCount(text), sources: sources(r.sources ?? r.matches) };
}

export const timeoutText = 'Check timed out. Please try again.';
export const pollFailedText = 'Failed to get results. Please try again.';
export const checkFailedText = 'Plagiarism check failed';
export const pollIntervalMs = 2_000;
export const maxPolls = 60;

export type CheckOutcome = { ok: true; report: Report } | { ok: false; message: string };

interface StatusReply {
  status?: unknown;
  message?: unknown;
  result?: unknown;
  data?: unknown;
}

export interface FreeCheckDeps {
  start?: (text: string, language: string) => Promise<string>;
  status?: (opKey: string) => Promise<StatusReply>;
  language?: (text: string) => Promise<string>;
  signal?: AbortSignal;
}

async function startFree(text: string, language: string): Promise<string> {
  const { data } = await authorisedHttpClient.post(apiUrl('POST /plag/check/free'), { text, language });
  const key = isObject(data) ? (data.op_key ?? (isObject(data.data) ? data.data.op_key : undefined)) : undefined;
  if (typeof key !== 'string' && typeof key !== 'number') throw new Error(checkFailedText);
  return String(key);
}

/** Progress and balances are asked of the server every time, never answered from the response cache. */
const live = { __skipCacheCheck__: true, __noStore__: true } as object;

async function freeStatus(opKey: string): Promise<StatusReply> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /insert/excel/status'), { params: { operation_id: opKey }, ...live });
  return isObject(data) ? data : {};
}

/** Starts a free check and polls it every 2 s, one request at a time, for at most 60 polls. */
export async function runFreeCheck(text: string, deps: FreeCheckDeps = {}): Promise<CheckOutcome> {
  const language = await (deps.language ?? detectLanguage)(text);
  const opKey = await (deps.start ?? startFree)(text, language);
  let polls = 0;
  let pollErrors = 0;
  const status = deps.status ?? freeStatus;
  const polled = await pollOperation<StatusReply | null>({
    check: async () => {
      polls += 1;
      try {
        return await status(opKey);
      } catch {
        // a failed poll counts towards the limit; the next one may succeed
        pollErrors += 1;
        return null;
      }
    },
    statusOf: (r) => (r?.status === 'success' || r?.status === 'failed' ? r.status : polls >= maxPolls ? 'gave-up' : 'pending'),
    endStatuses: ['success', 'failed', 'gave-up'],
    intervalMs: pollIntervalMs,
    // the poll count is the limit, however long each request takes
    timeLimitMs: Number.POSITIVE_INFINITY,
    signal: deps.signal,
  });
  if (polled.status === 'ended' && polled.result?.status === 'success') {
    const r = polled.result;
    return { ok: true, report: freeReport(r.result ?? r.data ?? r, text) };
  }
  if (polled.status === 'ended' && polled.result?.status === 'failed') {
    const m = polled.result.message;
    return { ok: false, message: typeof m === 'string' && m.trim() ? m : checkFailedText };
  }
  if (polled.status === 'cancelled') return { ok: false, message: '' };
  return { ok: false, message: pollErrors >= polls ? pollFailedText : timeoutText };
}

export async function runPremiumCheck(text: string): Promise<Report> {
  const form = new FormData();
  form.append('text', text);
  const { data } = await authorisedHttpClient.post(apiUrl('POST /plag/check_text'), form);
  return premiumReport(data, text);
}

export async function fetchCredits(): Promise<number> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /plag/get_credits'), live);
  const inner = isObject(data) && isObject(data.data) ? data.data : data;
  return isObject(inner) ? num(inner.credits) : 0;
}

export const creditPrice = 20;

export interface CreditOrder {
  id: string;
  amount: number;
  currency: string;
}

export async function orderCredits(credits: number): Promise<CreditOrder> {
  const { data } = await authorisedHttpClient.post(apiUrl('POST /payments/credit_purchase'), { credits, amount: credits * creditPrice });
  const o = isObject(data) ? (isObject(data.order) ? data.order : isObject(data.data) ? data.data : data) : {};
  return { id: String(o.id ?? o.order_id ?? ''), amount: num(o.amount) || credits * creditPrice * 100, currency: String(o.currency ?? 'INR') };
}

/** A source address in the PDF: at most 60 characters plus "…" once it is longer than 62. */
export const cutUrl = (url: string) => (url.length > 62 ? `${url.slice(0, 60)}…` : url);
