// Playlists a staff member can add a problem to (GET and POST /code/playlists, POST
// /code/playlists/{id}/questions).
import type { AxiosInstance } from 'axios';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { counted } from '@/lib/counted';

export interface PlaylistSummary {
  id: string;
  name: string;
  isPublic: boolean;
  /** The campus a public playlist is limited to; null for every campus. */
  schoolId: string | null;
  questionCount: number;
  ownerId: string | null;
  canEdit: boolean;
}

export const playlistNameLimit = 255;
export const playlistsShown = 50;
export const playlistSearchDelayMs = 400;
/** How many playlists one request asks for; search and tabs work on these. */
export const playlistsFetched = 500;

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const idText = (v: unknown) => (v === null || v === undefined || v === '' ? null : String(v));
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

export function readPlaylistSummary(raw: Record<string, unknown>): PlaylistSummary {
  const p = isObject(raw.playlist) ? { ...raw, ...raw.playlist } : raw;
  const count = Number(p.question_count ?? p.questions_count ?? p.count);
  return {
    id: String(p.playlist_id ?? p.id ?? ''),
    name: typeof p.name === 'string' ? p.name : '',
    isPublic: truthy(p.is_public),
    schoolId: idText(p.school_id),
    questionCount: Number.isFinite(count) ? count : Array.isArray(p.questions) ? p.questions.length : Array.isArray(p.question_ids) ? p.question_ids.length : 0,
    ownerId: idText(p.created_by ?? p.owner_id ?? p.user_id),
    canEdit: p.can_edit === undefined ? true : truthy(p.can_edit),
  };
}

export function readPlaylistList(body: unknown): PlaylistSummary[] {
  const list = Array.isArray(body) ? body : isObject(body) ? body.playlists ?? body.data : null;
  return (Array.isArray(list) ? list.filter(isObject) : []).map(readPlaylistSummary).filter((p) => p.id);
}

export async function fetchPlaylists(client: AxiosInstance = authorisedHttpClient): Promise<PlaylistSummary[]> {
  const res = await client.get(apiUrl('GET /code/playlists'), { params: { limit: playlistsFetched, offset: 0 } });
  return readPlaylistList(res.data);
}

export type PlaylistScope = 'mine' | 'editable';

/** The playlists of a tab whose name holds the search text, the first 50. */
export function pickPlaylists(all: readonly PlaylistSummary[], scope: PlaylistScope, userId: string, search: string): PlaylistSummary[] {
  const q = search.trim().toLowerCase();
  return all
    .filter((p) => p.canEdit && (scope === 'editable' || p.ownerId === userId))
    .filter((p) => !q || p.name.toLowerCase().includes(q))
    .slice(0, playlistsShown);
}

export function reachText(p: Pick<PlaylistSummary, 'isPublic' | 'schoolId'>): string {
  if (!p.isPublic) return 'Private';
  return p.schoolId ? 'Public to one campus' : 'Public to all campuses';
}

export const questionCountText = (n: number) => counted(n, 'question');

/** The new playlist's id. */
export async function createPlaylist(name: string, problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<string | null> {
  const res = await client.post(apiUrl('POST /code/playlists'), { name, is_public: false, question_ids: [problemId] });
  const body = res.data;
  const p = isObject(body) && isObject(body.playlist) ? body.playlist : isObject(body) ? body : {};
  return idText(p.playlist_id ?? p.id);
}

/** false when the problem was in the playlist already (`added` 0). */
export async function addToPlaylist(playlistId: string, problemId: string | number, client: AxiosInstance = authorisedHttpClient): Promise<boolean> {
  const res = await client.post(apiUrl('POST /code/playlists/{}/questions', playlistId), { question_ids: [problemId] });
  return !(isObject(res.data) && Number(res.data.added) === 0);
}
