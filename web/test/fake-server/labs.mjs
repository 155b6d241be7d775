// Labs on the fake server: downloadable labs in pages of a cursor, course and featured lists
// (empty unless a test routes them), lab packages, rows by id,
// one server lab's address and the lab access key. Tests replace answers with `route`.
import crypto from 'node:crypto';

const json = (status, body) => ({ status, body });

/** Server labs 101… and, among them, one built-in id the library must leave out. */
export function downloadableLabs(count = 17) {
  const labs = [];
  for (let i = 0; i < count; i++) {
    const id = 101 + i;
    labs.push({
      id,
      name: id === 104 ? 'Optics Bench' : `Circuit Lab ${id}`,
      url: `https://labs.example.test/${id}/`,
      thumbnail: '',
      is_external: 0,
      is_logged: 0,
      is_saved: 0,
      is_downloadable: 1,
      updated_at: '2024-06-01T00:00:00.000Z',
    });
  }
  labs.splice(8, 0, { id: 33, name: 'IOT', url: '/virtuals/iot/circuitjs.html', is_downloadable: 0 });
  return labs;
}

/** The package the native side gets, unchanged, for one lab. */
export function labPackage(lab) {
  const body = `<!doctype html><title>${lab.name}</title>`;
  return {
    lab_id: lab.id,
    name: lab.name,
    issued_at: '2024-06-01T00:00:00.000Z',
    updated_at: lab.updated_at ?? '2024-06-01T00:00:00.000Z',
    entry: 'index.html',
    files: [{ path: 'index.html', size: body.length, md5: crypto.createHash('md5').update(body).digest('hex'), url: `https://files.example.test/${lab.id}/index.html` }],
  };
}

/** Default answers; `user(req)` is the signed-in user's claims or null. */
export function labsRoutes(user, labs = downloadableLabs()) {
  const signedIn = (answer) => (req, body, params, url) => (user(req) ? answer(req, body, params, url) : json(401, { message: 'Unauthorized' }));
  const byId = (id) => labs.find((l) => String(l.id) === String(id));
  return {
    'GET /api/v1/labs/downloadable': signedIn((req, body, params, url) => {
      const words = (url.searchParams.get('search') ?? '').toLowerCase().split(/\s+/).filter(Boolean);
      const hits = labs.filter((l) => words.every((w) => l.name.toLowerCase().includes(w)));
      const limit = Number(url.searchParams.get('limit') ?? 8);
      const from = Number(url.searchParams.get('cursor') ?? 0);
      const page = hits.slice(from, from + limit);
      return json(200, { status: 'success', data: page, next_cursor: from + limit < hits.length ? String(from + limit) : null, is_featured: false });
    }),
    // before ':id', which would take these names for ids
    'GET /api/v1/labs/student': signedIn(() => json(200, { status: 'success', data: [], next_cursor: null, is_featured: false })),
    'GET /api/v1/labs/featured': signedIn(() => json(200, { status: 'success', data: [], next_cursor: null, is_featured: true })),
    'GET /api/v1/labs/:id/duzivev': signedIn((req, body, params) => {
      const lab = byId(params.id);
      return lab ? json(200, { status: 'success', data: labPackage(lab) }) : json(404, { status: 'error', message: 'No such lab' });
    }),
    'GET /api/v1/labs/:id': (req, body, params) => {
      const lab = byId(params.id);
      return lab ? json(200, { lab: { url: lab.url, isSaved: lab.is_saved, isLogged: lab.is_logged, name: lab.name } }) : json(404, { message: 'No such lab' });
    },
    'GET /api/v1/labs': signedIn((req, body, params, url) => {
      const ids = (url.searchParams.get('lab_id') ?? '').split(',').filter(Boolean);
      return json(200, { status: 'success', data: ids.map(byId).filter(Boolean) });
    }),
    'GET /api/v1/compiler/prewarm': signedIn(() => json(200, { key: 'srv-key-1' })),
    'GET /api/v1/classes/students/': signedIn(() => json(200, { classes: [{ id: 5, name: 'B.Sc. Physics' }] })),
    'GET /api/v1/classesbyschoolid/': signedIn(() => json(200, { classes: [{ id: 5, name: 'B.Sc. Physics' }] })),
  };
}
