// DSA practice roadmaps (GET /code/roadmaps, /code/roadmaps/{id}): normalising the payload
// shapes, the stage chain, the stage choice and the numbers the overview shows.
import { useQuery } from '@tanstack/react-query';
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { isNotFound, normaliseQuestion, practiceKeys, type PlaylistQuestion } from './playlist';

type Id = number | string;
type Obj = Record<string, unknown>;

export interface Roadmap {
  roadmap_id: Id | null;
  name: string;
  description: string;
  is_public: boolean;
  prereq_roadmap_id: Id | null;
  prereq_percent: number | null;
  created_at: string;
  progress: { total: number; solved: number };
  locked: boolean;
  unlocks_at: number | null;
  prereq_progress: { solved: number; total: number } | null;
}

export interface RoadmapPlaylist {
  playlist_id: Id;
  name: string;
  total: number;
  solved: number;
  section_count: number;
  next_question: PlaylistQuestion | null;
}

export interface RoadmapDetail extends Roadmap {
  next: PlaylistQuestion[];
  current_playlist: { playlist_id: Id | null; name: string; sections: unknown[]; current_section_id: Id | null } | null;
  playlists: RoadmapPlaylist[];
}

const isObject = (v: unknown): v is Obj => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (v !== null && v !== '' && Number.isFinite(Number(v)) ? Number(v) : 0);
const numOrNull = (v: unknown) => (v === null || v === undefined || v === '' || !Number.isFinite(Number(v)) ? null : Number(v));
const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : v === null || v === undefined ? fallback : String(v));
const idOf = (v: unknown): Id | null => (typeof v === 'number' || (typeof v === 'string' && v !== '') ? v : null);

/** The items of a payload: an array as it is, under `data` or under `roadmaps`. */
export function payloadItems(body: unknown): unknown[] {
  if (Array.isArray(body)) return body;
  if (isObject(body)) {
    for (const key of ['data', 'roadmaps'] as const) {
      const inner = body[key];
      if (Array.isArray(inner)) return inner;
      if (isObject(inner)) return [inner];
    }
    return [body];
  }
  return [];
}

/** An item flat or under `roadmap` / `playlist`, with what sits beside that key kept. */
function unwrapItem(item: unknown): Obj | null {
  if (!isObject(item)) return null;
  for (const key of ['roadmap', 'playlist'] as const) {
    const inner = item[key];
    if (isObject(inner)) return { ...item, ...inner };
  }
  return item;
}

function progressOf(v: unknown): { total: number; solved: number } {
  const p = isObject(v) ? v : {};
  return { total: num(p.total), solved: num(p.solved) };
}

export function normaliseRoadmap(item: unknown): Roadmap | null {
  const r = unwrapItem(item);
  if (!r) return null;
  return {
    roadmap_id: idOf(r.roadmap_id ?? r.id),
    name: text(r.name) || 'Roadmap',
    description: text(r.description),
    is_public: r.is_public === true || r.is_public === 1,
    prereq_roadmap_id: idOf(r.prereq_roadmap_id),
    prereq_percent: numOrNull(r.prereq_percent),
    created_at: text(r.created_at),
    progress: progressOf(r.progress),
    locked: r.locked === true || r.locked === 1,
    unlocks_at: numOrNull(r.unlocks_at),
    prereq_progress: isObject(r.prereq_progress) ? { solved: num(r.prereq_progress.solved), total: num(r.prereq_progress.total) } : null,
  };
}

export function normaliseRoadmaps(body: unknown): Roadmap[] {
  return payloadItems(body).map(normaliseRoadmap).filter((r): r is Roadmap => r !== null);
}

const questions = (v: unknown) => (Array.isArray(v) ? v.filter(isObject).map(normaliseQuestion) : []);

export function normaliseRoadmapDetail(body: unknown): RoadmapDetail | null {
  const item = payloadItems(body)[0];
  const base = normaliseRoadmap(item);
  const r = unwrapItem(item);
  if (!base || !r) return null;
  const cp = isObject(r.current_playlist) ? r.current_playlist : null;
  return {
    ...base,
    next: questions(r.next),
    current_playlist: cp
      ? {
          playlist_id: idOf(cp.playlist_id ?? cp.id),
          name: text(cp.name) || 'Current Topic',
          sections: Array.isArray(cp.sections) ? cp.sections : [],
          current_section_id: idOf(cp.current_section_id),
        }
      : null,
    playlists: (Array.isArray(r.playlists) ? r.playlists : [])
      .map(unwrapItem)
      .filter((p): p is Obj => p !== null)
      .map((p) => ({
        playlist_id: (idOf(p.playlist_id ?? p.id) ?? '') as Id,
        name: text(p.name) || 'Topic Card',
        total: num(p.total ?? (isObject(p.progress) ? p.progress.total : 0)),
        solved: num(p.solved ?? (isObject(p.progress) ? p.progress.solved : 0)),
        section_count: num(p.section_count),
        next_question: isObject(p.next_question) ? normaliseQuestion(p.next_question) : null,
      })),
  };
}

const byCreated = (a: Roadmap, b: Roadmap) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0);
const sameId = (a: Id | null, b: Id | null) => a !== null && b !== null && String(a) === String(b);

/** Stages in chain order: roots by creation, each followed by its chain, leftovers at the end. */
export function chainOrder<T extends Roadmap>(list: readonly T[]): T[] {
  const listed = (id: Id | null) => list.some((r) => sameId(r.roadmap_id, id));
  const placed = new Set<T>();
  const out: T[] = [];
  const roots = list.filter((r) => r.prereq_roadmap_id === null || !listed(r.prereq_roadmap_id)).sort(byCreated);
  for (const root of roots) {
    if (placed.has(root)) continue;
    let current: T | undefined = root;
    while (current) {
      placed.add(current);
      out.push(current);
      const from: T = current;
      current = list.find((r) => !placed.has(r) && sameId(r.prereq_roadmap_id, from.roadmap_id));
    }
  }
  out.push(...list.filter((r) => !placed.has(r)).sort(byCreated));
  return out;
}

export const isComplete = (r: Roadmap) => r.progress.total > 0 && r.progress.solved >= r.progress.total;

/** The stage shown first: first unlocked and incomplete, else first unlocked, else the first. */
export function chooseStage<T extends Roadmap>(ordered: readonly T[]): T | null {
  return ordered.find((r) => !r.locked && !isComplete(r)) ?? ordered.find((r) => !r.locked) ?? ordered[0] ?? null;
}

export const percentDone = (solved: number, total: number) => (total > 0 ? Math.floor((solved / total) * 100) : 0);

export type StageBadge = 'COMPLETED' | 'MUST FINISH' | 'RECOMMENDED' | 'OPTIONAL';

export function stageBadge(r: Roadmap, index: number): StageBadge {
  if (isComplete(r)) return 'COMPLETED';
  if (index < 2) return 'MUST FINISH';
  return index === 2 ? 'RECOMMENDED' : 'OPTIONAL';
}

/** The opening threshold in percent of the prerequisite stage. */
export const unlockPercent = (r: Roadmap) => r.unlocks_at ?? r.prereq_percent ?? 80;

/** Problems still needed in the prerequisite before a locked stage opens. */
export function problemsToUnlock(r: Roadmap, prereq: { total: number; solved: number }): number {
  return Math.max(0, Math.ceil((unlockPercent(r) / 100) * prereq.total) - prereq.solved);
}

export const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** The subtitle under a stage's headline. */
export function stageSubtitle(r: Roadmap): string {
  if (r.locked) {
    if (r.description) return r.description;
    return r.unlocks_at !== null ? `Opens at ${r.unlocks_at}% of prerequisite stage.` : 'This stage is locked.';
  }
  const { total, solved } = r.progress;
  if (isComplete(r)) return `All ${total} problems in this track have been solved!`;
  const k = Math.max(0, total - solved);
  return `${k} more ${plural(k, 'problem', 'problems')} to complete this stage`;
}

/** The reply body when it is plain text not starting with "<", else its `message`, else the fallback. */
export function replyErrorText(e: unknown): string {
  const data = (e as { response?: { data?: unknown } } | null)?.response?.data;
  if (typeof data === 'string' && data.trim() !== '' && !data.trimStart().startsWith('<')) return data;
  const message = isObject(data) ? data.message : undefined;
  if (typeof message === 'string' && message.trim() !== '') return message;
  return 'Something went wrong. Please try again.';
}

export async function fetchRoadmaps(client: AxiosInstance = authorisedHttpClient): Promise<Roadmap[]> {
  const res = await client.get(apiUrl('GET /code/roadmaps'));
  return normaliseRoadmaps(res.data);
}

export async function fetchRoadmapDetail(id: Id, client: AxiosInstance = authorisedHttpClient): Promise<RoadmapDetail> {
  const res = await client.get(apiUrl('GET /code/roadmaps/{}', id), { params: { next: 2 } });
  const detail = normaliseRoadmapDetail(res.data);
  if (!detail) throw new Error('Roadmap not found');
  return detail;
}

export const roadmapKeys = {
  list: [...practiceKeys.all, 'roadmaps'] as const,
  detail: (id: Id) => [...practiceKeys.all, 'roadmap', String(id)] as const,
};

export function useRoadmaps() {
  return useQuery({ queryKey: roadmapKeys.list, queryFn: () => fetchRoadmaps(), staleTime: 60_000, cacheTime: 300_000, retry: 1 });
}

export function useRoadmapDetail(id: Id | null | undefined) {
  return useQuery({
    queryKey: roadmapKeys.detail(id ?? ''),
    queryFn: () => fetchRoadmapDetail(id as Id),
    enabled: id !== null && id !== undefined && id !== '',
    staleTime: 60_000,
    cacheTime: 300_000,
    retry: (count, e) => count < 1 && !isNotFound(e),
  });
}
