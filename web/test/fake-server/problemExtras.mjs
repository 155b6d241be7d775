// Around a bank problem on the fake server: the learner's notes and submissions, signed file
// addresses and the staff's playlists.
export function createProblemExtras() {
  return {
    /** "{user_id}:{question}" → note text */
    notes: new Map(),
    /** question id → [{ submission_id, status, time, lang, code, created_at }] */
    submissions: new Map(),
    /** file key → address; a key without one is left out of the reply */
    files: new Map(),
    /** [{ playlist_id, name, is_public, school_id, created_by, question_ids }] */
    playlists: [],
    clear() {
      this.notes.clear();
      this.submissions.clear();
      this.files.clear();
      this.playlists.length = 0;
    },
  };
}

export function problemExtrasRoutes(extras, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  const noteKey = (u, id) => `${u.user_id}:${id}`;
  const summary = (p) => ({ ...p, question_count: p.question_ids.length });
  return {
    'GET /sapi/v1/code/notes': (req, body, params, url) => {
      const u = user(req);
      if (!u) return unauthorised;
      const mine = [...extras.notes].filter(([k]) => k.startsWith(`${u.user_id}:`)).map(([k, note]) => ({ question_id: Number(k.split(':')[1]), note }));
      const limit = Number(url.searchParams.get('limit') ?? 100);
      const offset = Number(url.searchParams.get('offset') ?? 0);
      if (!Number.isInteger(limit) || limit < 1 || !Number.isInteger(offset) || offset < 0) return { status: 400, body: { message: 'invalid limit or offset' } };
      return { status: 200, body: { notes: mine.slice(offset, offset + limit), total: mine.length } };
    },
    'GET /sapi/v1/code/questions/:id/note': (req, body, params) => {
      const u = user(req);
      if (!u) return unauthorised;
      const note = extras.notes.get(noteKey(u, params.id));
      return { status: 200, body: note === undefined ? { note: null } : { note: { question_id: Number(params.id), note } } };
    },
    'PUT /sapi/v1/code/questions/:id/note': (req, body, params) => {
      const u = user(req);
      if (!u) return unauthorised;
      if (typeof body?.note !== 'string') return { status: 400, body: { message: 'note is required' } };
      extras.notes.set(noteKey(u, params.id), body.note);
      return { status: 200, body: { note: { question_id: Number(params.id), note: body.note } } };
    },
    'DELETE /sapi/v1/code/questions/:id/note': (req, body, params) => {
      const u = user(req);
      if (!u) return unauthorised;
      extras.notes.delete(noteKey(u, params.id));
      return { status: 200, body: { message: 'deleted' } };
    },
    'GET /sapi/v1/code/submissions': (req, body, params, url) => {
      if (!user(req)) return unauthorised;
      return { status: 200, body: { submissions: extras.submissions.get(String(url.searchParams.get('qid'))) ?? [] } };
    },
    'POST /sapi/v1/code/files/download-urls': (req, body) => {
      if (!user(req)) return unauthorised;
      const keys = Array.isArray(body?.keys) ? body.keys : [];
      return { status: 200, body: { urls: Object.fromEntries(keys.filter((k) => extras.files.has(k)).map((k) => [k, extras.files.get(k)])) } };
    },
    'GET /sapi/v1/code/playlists': (req) => {
      if (!user(req)) return unauthorised;
      return { status: 200, body: { playlists: extras.playlists.map(summary) } };
    },
    'POST /sapi/v1/code/playlists': (req, body) => {
      const u = user(req);
      if (!u) return unauthorised;
      const p = {
        playlist_id: 900 + extras.playlists.length,
        name: String(body?.name ?? ''),
        is_public: body?.is_public === true,
        school_id: null,
        created_by: u.user_id,
        question_ids: Array.isArray(body?.question_ids) ? body.question_ids : [],
      };
      extras.playlists.push(p);
      return { status: 200, body: { playlist: summary(p) } };
    },
    'POST /sapi/v1/code/playlists/:id/questions': (req, body, params) => {
      if (!user(req)) return unauthorised;
      const p = extras.playlists.find((x) => String(x.playlist_id) === params.id);
      if (!p) return { status: 404, body: { message: 'Playlist not found' } };
      const fresh = (Array.isArray(body?.question_ids) ? body.question_ids : []).filter((q) => !p.question_ids.map(String).includes(String(q)));
      p.question_ids.push(...fresh);
      return { status: 200, body: { added: fresh.length, questions: p.question_ids } };
    },
  };
}
