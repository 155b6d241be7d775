// Playlist details (GET /code/playlists/{id}): the DSA topic cards and the staff playlists share
// the endpoint. The payload may be the record itself, under `data` or `roadmaps`, flat or under
// `playlist`; the result always has the same shape.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';

export interface PlaylistQuestion {
  question_id: number | string;
  name: string;
  difficulty: string;
  solved: boolean;
  section_id: number | string | null;
  playlist_id: number | string | null;
}

export interface PlaylistSection {
  section_id: number | string;
  name: string;
  total: number;
  solved: number;
}

export interface PlaylistDetail {
  playlist: { playlist_id: number | string | null; name: string; description: string };
  tags: unknown[];
  progress: { total: number; solved: number };
  sections: PlaylistSection[];
  questions: PlaylistQuestion[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : v === null || v === undefined ? fallback : String(v));

/** The payload's one record: the first of a list, under `data` or `roadmaps`. */
function unwrap(body: unknown): Record<string, unknown> | null {
  let v: unknown = body;
  if (isObject(v) && ('data' in v || 'roadmaps' in v) && !('questions' in v)) v = v.data ?? v.roadmaps;
  if (Array.isArray(v)) v = v[0];
  return isObject(v) ? v : null;
}

export function normaliseQuestion(q: Record<string, unknown>): PlaylistQuestion {
  return {
    question_id: (q.question_id ?? q.id) as PlaylistQuestion['question_id'],
    name: text(q.name),
    difficulty: text(q.difficulty, 'EASY') || 'EASY',
    solved: q.solved === true || q.solved === 1,
    section_id: (q.section_id ?? null) as PlaylistQuestion['section_id'],
    playlist_id: (q.playlist_id ?? null) as PlaylistQuestion['playlist_id'],
  };
}

export function normalisePlaylist(body: unknown): PlaylistDetail | null {
  const record = unwrap(body);
  if (!record) return null;
  // the details sit beside `playlist`, or `playlist` holds everything
  const head = isObject(record.playlist) ? record.playlist : record;
  const outer = isObject(record.playlist) && !Array.isArray(record.questions) && Array.isArray(record.playlist.questions) ? record.playlist : record;
  const progress = isObject(outer.progress) ? outer.progress : {};
  return {
    playlist: { playlist_id: (head.playlist_id ?? head.id ?? null) as PlaylistDetail['playlist']['playlist_id'], name: text(head.name), description: text(head.description) },
    tags: Array.isArray(outer.tags) ? outer.tags : [],
    progress: { total: num(progress.total), solved: num(progress.solved) },
    sections: (Array.isArray(outer.sections) ? outer.sections.filter(isObject) : []).map((s) => ({
      section_id: s.section_id as PlaylistSection['section_id'],
      name: text(s.name),
      total: num(s.total),
      solved: num(s.solved),
    })),
    questions: (Array.isArray(outer.questions) ? outer.questions.filter(isObject) : []).map(normaliseQuestion),
  };
}

export async function fetchPlaylist(id: string | number, client: AxiosInstance = authorisedHttpClient): Promise<PlaylistDetail> {
  const res = await client.get(apiUrl('GET /code/playlists/{}', id));
  const detail = normalisePlaylist(res.data);
  if (!detail) throw new Error('Playlist not found');
  return detail;
}

/** Query keys of the practice area; a successful submission refreshes everything under `all`. */
export const practiceKeys = {
  all: ['dsa'] as const,
  playlist: (id: string | number) => ['dsa', 'playlist', String(id)] as const,
  passed: ['dsa', 'passed'] as const,
};

/** A 404, or a message saying the record was not found. */
export function isNotFound(e: unknown): boolean {
  const err = e as { response?: { status?: number }; message?: unknown } | null;
  return err?.response?.status === 404 || /not found/i.test(String(err?.message ?? ''));
}

export function usePlaylist(id: string | number | null | undefined) {
  return useQuery({
    queryKey: practiceKeys.playlist(id ?? ''),
    queryFn: () => fetchPlaylist(id as string | number),
    enabled: id !== null && id !== undefined && id !== '',
    staleTime: 60_000,
    cacheTime: 300_000,
    retry: (count, e) => count < 1 && !isNotFound(e),
  });
}

export interface Neighbours {
  position: number;
  count: number;
  previous: PlaylistQuestion | null;
  next: PlaylistQuestion | null;
}

/** Where the problem stands in the playlist, or null when it is not in it. */
export function neighbours(questions: readonly PlaylistQuestion[], problemId: string | number): Neighbours | null {
  const i = questions.findIndex((q) => String(q.question_id) === String(problemId));
  if (i < 0) return null;
  return { position: i + 1, count: questions.length, previous: questions[i - 1] ?? null, next: questions[i + 1] ?? null };
}
