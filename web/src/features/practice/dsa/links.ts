type Id = number | string | null;

/** The practice page of one question inside its DSA playlist. */
export function problemHref(questionId: Id, playlistId: Id): string {
  const q = new URLSearchParams({ problemId: String(questionId ?? '') });
  if (playlistId !== null && playlistId !== '') q.set('playlist_id', String(playlistId));
  return `/app/code_editor/problem?${q.toString()}`;
}

export function topicStatus(solved: number, total: number): 'Finished' | 'In progress' | 'Not started' {
  if (total > 0 && solved >= total) return 'Finished';
  return solved > 0 ? 'In progress' : 'Not started';
}
