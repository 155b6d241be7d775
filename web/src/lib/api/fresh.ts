// Reads of a record about to be changed: from the server while online, never from a copy.

/** Sends one GET past the response cache (offline, the cache layer still answers from its copy). */
export const freshHeaders = { 'X-No-Cache': '1' } as const;

/** Query options of a record opened for editing: read again at every opening, kept by no query. */
export const editorQueryOptions = { staleTime: 0, cacheTime: 0, retry: false, refetchOnWindowFocus: false } as const;
