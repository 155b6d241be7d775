// Staff playlists: the list, one playlist with its question rows, and their writes.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { normalisePlaylist, readPlaylistList, readTopicTags, webAddress, type PlaylistQuestion, type PlaylistSummary, type TopicTag } from '@/features/practice';
import { counted } from '@/lib/counted';

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

export const playlistKeys = {
  list: ['staff', 'playlists'] as const,
  one: (id: string) => ['staff', 'playlists', id] as const,
  notes: ['staff', 'playlists', 'notes'] as const,
};

export interface StaffPlaylist extends PlaylistSummary {
  tags: TopicTag[];
}

const tagsOf = (v: unknown): TopicTag[] => readTopicTags(Array.isArray(v) ? v.map((t) => (typeof t === 'string' ? { id: t, tag: t } : t)) : []);

export async function fetchStaffPlaylists(): Promise<StaffPlaylist[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /code/playlists'), { params: { limit: 500, offset: 0 } });
  const raw = Array.isArray(res.data) ? res.data : isObject(res.data) ? res.data.playlists ?? res.data.data : [];
  const records = (Array.isArray(raw) ? raw : []).filter(isObject);
  return readPlaylistList(records).map((p) => {
    const r = records.find((x) => String(x.playlist_id ?? x.id ?? (isObject(x.playlist) ? x.playlist.playlist_id : '')) === p.id) ?? {};
    return { ...p, tags: tagsOf(r.tags ?? (isObject(r.playlist) ? r.playlist.tags : undefined)) };
  });
}

export interface PlaylistRow extends PlaylistQuestion {
  /** Shown in the problem list; a hidden question stays in the playlist. */
  visible: boolean;
  /** The lesson file, when it is one of the bank's files. */
  lessonKey: string | null;
  editorialUrl: string | null;
  videoUrl: string | null;
}

export interface PlaylistView {
  id: string;
  name: string;
  isPublic: boolean;
  ownerId: string | null;
  tags: TopicTag[];
  questions: PlaylistRow[];
}

export function readPlaylistView(body: unknown, id: string): PlaylistView | null {
  const detail = normalisePlaylist(body);
  if (!detail) return null;
  const b = isObject(body) ? body : {};
  const head = isObject(b.playlist) ? b.playlist : b;
  const rawQuestions = (Array.isArray(b.questions) ? b.questions : Array.isArray(head.questions) ? head.questions : []).filter(isObject);
  return {
    id: String(detail.playlist.playlist_id ?? id),
    name: detail.playlist.name,
    isPublic: truthy(head.is_public),
    ownerId: head.created_by === undefined || head.created_by === null ? null : String(head.created_by),
    tags: tagsOf(b.tags ?? head.tags),
    questions: detail.questions.map((q, i) => {
      const r = rawQuestions[i] ?? {};
      const extras = isObject(r.extras) ? r.extras : {};
      const key = typeof extras.attachmentKey === 'string' && extras.attachmentKey.startsWith('code_ques/file/') ? extras.attachmentKey : null;
      const shown = r.visible ?? r.is_visible ?? r.is_active;
      return { ...q, visible: shown === undefined ? true : truthy(shown), lessonKey: key, editorialUrl: webAddress(extras.editorialUrl), videoUrl: webAddress(extras.videoUrl) };
    }),
  };
}

export async function fetchPlaylistView(id: string): Promise<PlaylistView> {
  const view = readPlaylistView((await authorisedHttpClient.get(apiUrl('GET /code/playlists/{}', id))).data, id);
  if (!view) throw new Error('Playlist not found');
  return view;
}

export interface PlaylistFields {
  name: string;
  isPublic: boolean;
  tagIds: string[];
}

const fieldsBody = (f: PlaylistFields) => ({ name: f.name.trim(), is_public: f.isPublic, tag_ids: f.tagIds });
const idIn = (body: unknown): string | null => {
  const p = isObject(body) && isObject(body.playlist) ? body.playlist : isObject(body) ? body : {};
  const id = p.playlist_id ?? p.id;
  return id === undefined || id === null ? null : String(id);
};

export async function addPlaylist(f: PlaylistFields): Promise<string | null> {
  return idIn((await authorisedHttpClient.post(apiUrl('POST /code/playlists'), { ...fieldsBody(f), question_ids: [] })).data);
}

export async function editPlaylist(id: string, f: PlaylistFields): Promise<void> {
  await authorisedHttpClient.patch(apiUrl('PATCH /code/playlists/{}', id), fieldsBody(f));
}

export async function deletePlaylist(id: string): Promise<void> {
  await authorisedHttpClient.delete(apiUrl('DELETE /code/playlists/{}', id));
}

export async function clonePlaylist(id: string, name: string, isPublic: boolean): Promise<string | null> {
  return idIn((await authorisedHttpClient.post(apiUrl('POST /code/playlists/{}/clone', id), { name: name.trim(), is_public: isPublic })).data);
}

export async function reorderPlaylist(id: string, questionIds: (string | number)[]): Promise<void> {
  await authorisedHttpClient.put(apiUrl('PUT /code/playlists/{}/questions', id), { question_ids: questionIds });
}

/** How many were added: the reply's `added`, else all that were sent. */
export async function addQuestions(id: string, questionIds: (string | number)[]): Promise<number> {
  const res = await authorisedHttpClient.post(apiUrl('POST /code/playlists/{}/questions', id), { question_ids: questionIds });
  const n = Number(isObject(res.data) ? res.data.added : NaN);
  return Number.isFinite(n) ? n : questionIds.length;
}

export async function removeQuestion(id: string, questionId: string | number): Promise<void> {
  await authorisedHttpClient.delete(apiUrl('DELETE /code/playlists/{}/questions/{}', id, questionId));
}

export const addedText = (n: number, k: number) => `Added ${counted(n, 'question')}${k ? ` (${k} already in the playlist)` : ''}`;
export const playlistHref = (id: string) => `/panel/coding_problem/playlists/view?id=${encodeURIComponent(id)}`;
