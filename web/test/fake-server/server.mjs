// A stand-in for the platform server on loopback: minted tokens, fixture users, a request log.
import http from 'node:http';
import crypto from 'node:crypto';
import { users } from './fixtures.mjs';
import { createIdeWebsite, ideRoutes } from './ide.mjs';
import { coursesRoutes } from './courses.mjs';
import { createProblemBank, problemRoutes } from './problems.mjs';
import { labsRoutes } from './labs.mjs';
import { placementRoutes } from './placement.mjs';
import { interviewRoutes } from './interview.mjs';
import { reportTabsRoutes } from './placementReportTabs.mjs';
import { createProblemExtras, problemExtrasRoutes } from './problemExtras.mjs';
import { webdevRoutes } from './webdev.mjs';
import { createStaffData, multipartFields, staffRoutes } from './staff.mjs';
import { contestRoutes, createContests } from './contest.mjs';
import { createHackathonAttempts, hackathonRoutes } from './hackathons.mjs';
import { createFirstScreenData, firstScreenRoutes, modelFileRoutes } from './firstScreens.mjs';
import { organisationRoutes } from './organisation.mjs';

const secret = 'fake-server-signing-key';
const b64url = (buf) => Buffer.from(buf).toString('base64url');

/** A signed token whose payload is the user record, with exp unless it is given as null. */
export function mintToken(claims, { expiresInSeconds = 3600 } = {}) {
  const payload = { ...claims };
  if (expiresInSeconds !== null && payload.exp === undefined) {
    payload.exp = Math.floor(Date.now() / 1000) + expiresInSeconds;
  }
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const body = b64url(JSON.stringify(payload));
  const sig = b64url(crypto.createHmac('sha256', secret).update(`${head}.${body}`).digest());
  return `${head}.${body}.${sig}`;
}

export function decodeToken(token) {
  const part = String(token ?? '').split('.')[1];
  if (!part) return null;
  try {
    return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
  } catch {
    return null;
  }
}

/** The signed-in user of a request's bearer token, or null. */
export const tokenUser = (req) => {
  const auth = req.headers.authorization ?? '';
  const claims = auth.startsWith('Bearer ') ? decodeToken(auth.slice(7)) : null;
  return claims && users.find((u) => u.user_id === claims.user_id) ? claims : null;
};

const json = (status, body) => ({ status, body });

/** Default answers for the endpoints the tested flows call, keyed by "METHOD path". */
function defaultRoutes(ide, problems, problemExtras, staff, contests, hackathons, firstScreens, origin) {
  return {
    // the first screens' fixtures under the flows' own answers
    ...firstScreenRoutes(origin, tokenUser, firstScreens),
    ...modelFileRoutes(origin, firstScreens),
    ...staffRoutes(staff, tokenUser, users),
    ...organisationRoutes(firstScreens, staff, users, tokenUser),
    ...contestRoutes(contests, problems, tokenUser),
    ...hackathonRoutes(hackathons, contests, tokenUser),
    ...ideRoutes(ide, tokenUser),
    ...problemRoutes(problems, tokenUser),
    ...problemExtrasRoutes(problemExtras, tokenUser),
    ...coursesRoutes(tokenUser),
    ...labsRoutes(tokenUser),
    ...placementRoutes(tokenUser),
    ...interviewRoutes(tokenUser),
    ...reportTabsRoutes(tokenUser),
    ...webdevRoutes(tokenUser),
    'GET /api/v1/health': () => json(200, { status: 'ok' }),
    'POST /api/v1/auth/login': (req, body) => {
      const user = users.find((u) => u.email === body?.identity);
      if (!user) return json(404, { message: 'User not found' });
      if (user.password !== body?.password) return json(401, { message: 'Invalid password' });
      const { password, issued_certificates, ...claims } = user;
      return json(200, { token: mintToken(claims) });
    },
    'POST /api/v1/auth/sync': (req) => {
      const claims = tokenUser(req);
      if (!claims) return json(401, { message: 'Unauthorized' });
      return json(200, { updated: false, user: { user_id: claims.user_id }, school: { school_id: claims.school_id } });
    },
    'POST /api/v1/auth/logout': (req) => (tokenUser(req) ? json(200, { message: 'ok' }) : json(401, { message: 'Unauthorized' })),
    'GET /api/v1/certificate/list': (req) =>
      tokenUser(req) ? json(200, { data: [] }) : json(401, { message: 'Unauthorized' }),
    'GET /sapi/v1/checkIfEnrolled': (req) =>
      tokenUser(req) ? json(200, { data: true }) : json(401, { message: 'Unauthorized' }),
    'POST /api/v1/timeline/save_quiz_result': (req) =>
      tokenUser(req) ? json(200, { ack: true, message: 'saved' }) : json(401, { message: 'Unauthorized' }),
    'GET /api/v1/admin/attendence/sheet': () => json(200, { data: [] }),
    'POST /api/v1/admin/attendence/insert': () => json(200, { message: 'inserted' }),
    'PATCH /api/v1/admin/attendence': () => json(200, { message: 'updated' }),
    'POST /sapi/v1/sync/attempts': (req, body) =>
      tokenUser(req) ? json(200, { results: (Array.isArray(body) ? body : []).map((p) => `accepted ${p?.attempt_id}`) }) : json(401, { message: 'Unauthorized' }),
    // the site's video player page, which lessons frame
    ...Object.fromEntries(['GET', 'HEAD'].map((m) => [`${m} /proxxy/`, () => ({ status: 200, type: 'text/html; charset=utf-8', raw: '<!doctype html><title>Player</title><video controls></video>' })])),
    // what the staff dashboard warm-up asks at start-up (the institutes are organisation.mjs's)
    'GET /api/v1/admin/dashboard/analytics': () => json(200, { data: {} }),
    'GET /api/v1/admin/posthog/:insight': () => json(200, { data: {} }),
  };
}

/** Services other than the platform that the interface reaches: the analytics collector. */
function serviceRoutes() {
  return {
    'POST /analytics/batch/': () => json(200, { status: 1 }),
  };
}

function match(routes, method, pathname) {
  // a fixed path wins over a pattern that would take its last name for an id
  const entries = Object.entries(routes);
  const ordered = [...entries.filter(([k]) => !k.includes(':')), ...entries.filter(([k]) => k.includes(':'))];
  for (const [key, handler] of ordered) {
    const [m, pattern] = key.split(' ');
    if (m !== method) continue;
    const names = [];
    const re = new RegExp(`^${pattern.replace(/:(\w+)/g, (_, n) => (names.push(n), '([^/]+)'))}$`);
    const hit = re.exec(pathname);
    if (hit) return { handler, params: Object.fromEntries(names.map((n, i) => [n, decodeURIComponent(hit[i + 1])])) };
  }
  return null;
}

export async function startFakeServer({ host = '127.0.0.1', port = 0 } = {}) {
  const ide = createIdeWebsite();
  const problems = createProblemBank();
  const problemExtras = createProblemExtras();
  const staff = createStaffData();
  const contests = createContests();
  const hackathons = createHackathonAttempts();
  const firstScreens = createFirstScreenData();
  // the pages' own addresses (pictures, course trees) name the server's origin, known once it listens
  const routes = {};
  const services = serviceRoutes();
  const log = [];
  let down = false;

  const server = http.createServer(async (req, res) => {
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const bytes = Buffer.concat(chunks);
    const raw = bytes.toString('utf8');
    const url = new URL(req.url, 'http://x');
    const cors = {
      'Access-Control-Allow-Origin': req.headers.origin ?? '*',
      'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? '*',
      'Access-Control-Allow-Methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
      Vary: 'Origin',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    let body = null;
    try {
      body = raw ? JSON.parse(raw) : null;
    } catch {
      body = raw;
    }
    const fields = await multipartFields(req.headers['content-type'], bytes);
    log.push({ method: req.method, path: url.pathname, query: Object.fromEntries(url.searchParams), headers: req.headers, body, ...(fields ? { fields } : {}) });
    if (down) {
      req.socket.destroy();
      return;
    }
    // the body's own bytes, for the routes that read a file sent in a form
    req.bytes = bytes;
    const found = match(routes, req.method, url.pathname) ?? match(services, req.method, url.pathname);
    const answer = found ? await found.handler(req, body, found.params, url) : json(404, { message: `No route ${req.method} ${url.pathname}` });
    if (answer.raw !== undefined) {
      // bytes as they are, e.g. an image: route(key, () => ({ status, raw, type }))
      res.writeHead(answer.status, { 'Content-Type': answer.type ?? 'application/octet-stream', ...cors });
      res.end(answer.raw);
      return;
    }
    res.writeHead(answer.status, { 'Content-Type': 'application/json', ...cors });
    res.end(answer.status === 204 ? undefined : JSON.stringify(answer.body));
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const bound = server.address().port;
  const defaults = defaultRoutes(ide, problems, problemExtras, staff, contests, hackathons, firstScreens, `http://${host}:${bound}`);
  Object.assign(routes, defaults);
  return {
    origin: `http://${host}:${bound}`,
    apiBase: `http://${host}:${bound}/api/v1`,
    log,
    /** The website's IDE projects. */
    ide,
    /** The bank's problems and playlists. */
    problems,
    /** Notes, submissions, file addresses and staff playlists around the bank's problems. */
    problemExtras,
    /** The staff pages' employees and roles. */
    staff,
    /** Hackathons, the bank's pages and the solved list. */
    contests,
    /** Contest attempts and the topic tags. */
    hackathons,
    /** The lists behind the first screens that no flow's data holds (leaves, lectures, institutes, people, students, reports). */
    firstScreens,
    /** Replace or add one endpoint: route('GET /api/v1/x', (req, body, params, url) => ({status, body})). */
    route(key, handler) {
      routes[key] = handler;
    },
    /** Puts an endpoint's default answer back after route() replaced it. */
    restore(key) {
      if (key in defaults) routes[key] = defaults[key];
      else delete routes[key];
    },
    /** The "METHOD path" keys it answers. */
    routeKeys() {
      return Object.keys(routes);
    },
    setDown(value) {
      down = value;
    },
    requests(method, path) {
      return log.filter((r) => r.method === method && r.path === path);
    },
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}
