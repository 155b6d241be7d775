// "Improve with AI": what the writing service is told, and whether its answer keeps to the input.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

export type ImproveKind = 'summary' | 'bullets' | 'entry';

export const improveTimeoutMs = 60_000;

export const improveTexts = {
  emptyTitle: 'Write a few words first',
  emptyMessage: 'Write a few facts about yourself first, then AI can polish them.',
  suggested: 'Suggested by AI',
  check: "Check it says only what's true, then use it or keep yours.",
  use: 'Use this',
  keep: 'Keep mine',
  failed: 'Could not improve this with AI. Try again in a moment.',
  strayed: "AI couldn't keep to what you wrote this time. Try again, or edit it yourself.",
};

const shapes: Record<ImproveKind, string> = {
  summary: 'Rewrite this as a résumé summary of 2 or 3 sentences and at most 60 words.',
  bullets: 'Rewrite these as 2 to 5 résumé bullet points, one per line, each starting with a past-tense action verb.',
  entry: 'Rewrite this as one or two sentences for a résumé entry.',
};

/** The instructions sent with the learner's text. */
export function improveInstructions(kind: ImproveKind): string {
  return [
    shapes[kind],
    'Do not add employers, numbers, tools, results or dates that are not in the text.',
    'Keep every number and name the student gave.',
    'Answer with the rewritten text only.',
  ].join(' ');
}

const numbersOf = (s: string) => s.match(/\d+(?:[.,]\d+)*/g) ?? [];

/** The answer loses none of the input's numbers and brings none of its own. */
export function keepsToInput(input: string, answer: string): boolean {
  const given = new Set(numbersOf(input));
  const got = new Set(numbersOf(answer));
  for (const n of got) if (!given.has(n)) return false;
  for (const n of given) if (!got.has(n)) return false;
  return true;
}

export type ImproveResult = { ok: true; text: string } | { ok: false; error: string };

export async function improveText(kind: ImproveKind, input: string, client: AxiosInstance = authorisedHttpClient): Promise<ImproveResult> {
  let text: unknown;
  try {
    const res = await client.post(apiUrl('POST /resume/improve'), { kind, instructions: improveInstructions(kind), text: input }, { timeout: improveTimeoutMs });
    text = res.data?.data?.text;
  } catch {
    return { ok: false, error: improveTexts.failed };
  }
  if (typeof text !== 'string' || !text.trim()) return { ok: false, error: improveTexts.failed };
  if (!keepsToInput(input, text)) return { ok: false, error: improveTexts.strayed };
  return { ok: true, text: text.trim() };
}
