// The web lab's server projects: one list per user, ids handed out by the server.
const json = (status, body) => ({ status, body });

/**
 * The routes over `projects` (user id → id → project). `hold.beforeMaking` (a promise) holds a
 * save before the project is made, for a test of a slow first save.
 */
export function webdevRoutes(user, projects = new Map(), hold = {}) {
  let next = 1;
  const mine = (req) => {
    const u = user(req);
    if (!u) return null;
    if (!projects.has(u.user_id)) projects.set(u.user_id, new Map());
    return projects.get(u.user_id);
  };
  const guarded = (fn) => (req, body, params) => {
    const list = mine(req);
    return list ? fn(list, body, params, req) : json(401, { message: 'Unauthorized' });
  };
  return {
    'GET /api/v1/web_dev': guarded((list) => json(200, { data: [...list.values()] })),
    'GET /api/v1/web_dev/:id': (req, body, params) => {
      // Any signed-in user may open a project by its address.
      if (!user(req)) return json(401, { message: 'Unauthorized' });
      for (const list of projects.values()) if (list.has(params.id)) return json(200, { data: list.get(params.id) });
      return json(404, { message: 'No such project' });
    },
    'POST /api/v1/web_dev': guarded(async (list, body) => {
      await hold.beforeMaking;
      const id = body?.id ? String(body.id) : `wd${next++}`;
      const project = { id, title: body?.title ?? '', code: body?.code ?? '{}' };
      list.set(id, project);
      return json(200, { data: project });
    }),
    'DELETE /api/v1/web_dev/:id': guarded((list, body, params) =>
      list.delete(params.id) ? json(200, { message: 'deleted' }) : json(404, { message: 'No such project' })),
  };
}
