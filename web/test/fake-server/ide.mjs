// The website's IDE projects on the fake server: one project list per user, hashes of the
// content, and the base-hash checks of uploads.
import crypto from 'node:crypto';

export function createIdeWebsite() {
  const byUser = new Map();
  let clock = Date.parse('2026-01-01T00:00:00Z');
  const list = (userId) => {
    if (!byUser.has(userId)) byUser.set(userId, new Map());
    return byUser.get(userId);
  };
  const hashOf = (p) =>
    crypto.createHash('sha256').update(`${p.project_name}\0${p.source_value}\0${p.stdin_value}\0${p.language_id}\0${clock}`).digest('hex').slice(0, 16);
  const summary = ({ source_value, stdin_value, ...rest }) => rest;
  return {
    projects: (userId) => [...list(userId).values()],
    get: (userId, id) => list(userId).get(id),
    /** Puts a project on the website directly, as another device would. */
    put(userId, project) {
      clock += 1000;
      const p = {
        stdin_value: '',
        created_at: new Date(clock).toISOString(),
        ...project,
        updated_at: new Date(clock).toISOString(),
      };
      p.hash = project.hash ?? hashOf(p);
      list(userId).set(p.id, p);
      return p;
    },
    remove: (userId, id) => list(userId).delete(id),
    clear: () => byUser.clear(),
    listAnswer: (userId) => [...list(userId).values()].map(summary),
    upload(userId, items) {
      const mine = list(userId);
      return items.map((item) => {
        const current = mine.get(item.id);
        if (item.deleted) {
          if (!current) return { id: item.id, status: 'deleted', hash: null, error: null };
          if (current.hash !== item.base_hash) return { id: item.id, status: 'conflict', hash: current.hash, error: null, server: current };
          mine.delete(item.id);
          return { id: item.id, status: 'deleted', hash: null, error: null };
        }
        if (!item.project_name) return { id: item.id, status: 'invalid', hash: null, error: 'project_name is required' };
        if (!current && item.base_hash) return { id: item.id, status: 'gone', hash: null, error: null };
        if (current && current.hash !== item.base_hash) {
          return { id: item.id, status: 'conflict', hash: current.hash, error: null, server: current };
        }
        const same =
          current && current.project_name === item.project_name && current.source_value === item.source_value &&
          current.stdin_value === item.stdin_value && current.language_id === item.language_id;
        if (same) return { id: item.id, status: 'unchanged', hash: current.hash, error: null };
        const stored = this.put(userId, {
          id: item.id,
          project_name: item.project_name,
          source_value: item.source_value,
          stdin_value: item.stdin_value,
          language_id: item.language_id,
          ...(current ? { created_at: current.created_at } : {}),
        });
        return { id: item.id, status: current ? 'updated' : 'created', hash: stored.hash, error: null };
      });
    },
  };
}

/** The routes, for the server's table; `user(req)` is the signed-in user's claims or null. */
export function ideRoutes(site, user) {
  const unauthorised = { status: 401, body: { message: 'Unauthorized' } };
  return {
    'GET /api/v1/ide_dev/sync': (req, body, params, url) => {
      const claims = user(req);
      if (!claims) return unauthorised;
      const ids = url.searchParams.get('ids');
      if (ids === null) return { status: 200, body: { data: site.listAnswer(claims.user_id) } };
      const wanted = ids.split(',').filter(Boolean);
      return { status: 200, body: { data: wanted.map((id) => site.get(claims.user_id, id)).filter(Boolean) } };
    },
    'POST /api/v1/ide_dev/sync': (req, body) => {
      const claims = user(req);
      if (!claims) return unauthorised;
      if (!Array.isArray(body?.items)) return { status: 400, body: { message: 'items must be an array' } };
      return { status: 200, body: { data: site.upload(claims.user_id, body.items) } };
    },
    'GET /api/v1/ide_dev/:id': (req, body, params) => {
      const claims = user(req);
      if (!claims) return unauthorised;
      const p = site.get(claims.user_id, params.id);
      if (!p) return { status: 404, body: { message: 'Not found' } };
      return { status: 200, body: { data: { project_name: p.project_name, source_value: p.source_value, stdin_value: p.stdin_value } } };
    },
  };
}
