// The problem list: the bank read with its filters, the topic tags and the list's count texts.
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { bankPageSize, readQuestions, type BankQuestion } from './contest';
import { tagCategories } from './tags';
import type { Difficulty } from './record';

export interface ProblemFilters {
  page: number;
  name?: string;
  difficulty?: Difficulty | null;
  /** Tag ids, sent comma-joined. */
  tags?: readonly string[];
  /** The institute (school_id), for the roles that pick one. */
  school?: string | null;
}

/** The query of GET /code/questions: empty filters are left out. */
export function problemQuery(f: ProblemFilters): Record<string, string | number> {
  const q: Record<string, string | number> = { page: f.page, limit: bankPageSize };
  if (f.name?.trim()) q.name = f.name.trim();
  if (f.difficulty) q.difficulty = f.difficulty;
  if (f.tags?.length) q.tags = f.tags.join(',');
  if (f.school) q.school_id = f.school;
  return q;
}

export async function fetchProblemList(f: ProblemFilters, client: AxiosInstance = authorisedHttpClient): Promise<{ questions: BankQuestion[]; count: number }> {
  const res = await client.get(apiUrl('GET /code/questions'), { params: problemQuery(f) });
  return readQuestions(res.data);
}

export interface TopicTag {
  id: string;
  tag: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The tags of GET /code/tags (`tags`, `data` or the list itself), each with an id and a text. */
export function readTopicTags(body: unknown): TopicTag[] {
  const b = isObject(body) ? body.tags ?? body.data : body;
  const list = Array.isArray(b) ? b.filter(isObject) : [];
  return list
    .map((t) => ({ id: String(t.tag_id ?? t.id ?? ''), tag: typeof t.tag === 'string' ? t.tag : typeof t.name === 'string' ? t.name : '' }))
    .filter((t) => t.id !== '' && t.tag.trim() !== '');
}

export async function fetchTopicTags(client: AxiosInstance = authorisedHttpClient): Promise<TopicTag[]> {
  return readTopicTags((await client.get(apiUrl('GET /code/tags'))).data);
}

/** The categories that some of the tags fall in, in the table's order, each with the ids of its tags. */
export function categoriesOf(tags: readonly TopicTag[]): { name: string; tagIds: string[] }[] {
  return Object.entries(tagCategories)
    .map(([name, texts]) => ({ name, tagIds: tags.filter((t) => texts.includes(t.tag.trim().toLowerCase())).map((t) => t.id) }))
    .filter((c) => c.tagIds.length > 0);
}

export const showingText = (shown: number, total: number): string => `Showing ${shown} of ${total} problems`;

export const solvedText = (solved: number): string => `${solved} solved`;

/** The share of `total` solved, a whole percentage from 0 to 100; 0 when there are no problems. */
export function solvedShare(solved: number, total: number): number {
  if (!(total > 0) || !(solved > 0)) return 0;
  return Math.round((Math.min(solved, total) / total) * 100);
}

export const solvedShareText = (solved: number, total: number): string => `${solvedShare(solved, total)}% solved`;
