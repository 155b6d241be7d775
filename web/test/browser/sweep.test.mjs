// Every route of the route table as each fixture role it admits (and signed out on the open
// paths): the first screen opens populated, with its own title, and nothing goes wrong on the way.
// Each first screen is also looked at as laid out in a small window: one level-1 heading, no
// sideways scrolling, no text cut off by its box, and the content clear of the window's edges;
// and by the accessibility engine (WCAG 2.1 AA and its best practices): a serious or critical
// violation fails the visit, a lesser one is noted beside it.
// A screenshot of each kind of layout is kept for the build's artefacts.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { transformSync } from 'esbuild';
import { startEnvironment, openPage, keepPage, crashPage, until } from './harness.mjs';
import { idleCores } from './machine.mjs';
import { installFilledLearner, filledLessonPath } from '../fake-server/filledLearner.mjs';
import { cacheFile, entryWithQuestions, question } from './online-tests/fixtures.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// the accessibility engine's script, put into each document the sweep looks at
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const table = await import(
  `data:text/javascript;base64,${Buffer.from(
    transformSync(fs.readFileSync(path.join(web, 'src/lib/routing/routes.ts'), 'utf8'), { loader: 'ts', format: 'esm' }).code,
  ).toString('base64')}`
);

// What a route needs to open on its content: its query (ids of the fake server's fixtures), and
// where it lands when that is another path by design ("staff": every role but 3).
const needs = {
  '/': { lands: { 3: '/app', staff: '/panel', anonymous: '/sign_in' } },
  // pages for signed-in users only, open to anyone's address so that they can sign in first
  '/ai_interview': { lands: { anonymous: '/sign_in' } },
  '/resume-builder': { lands: { anonymous: '/sign_in' } },
  '/resume-import': { lands: { anonymous: '/sign_in' } },
  '/test/instruction': { lands: { anonymous: '/sign_in' } },
  '/virtual_labs/ide': { query: { lang: '71' } },
  '/ai_interview/result': { query: { id: '77' }, lands: { anonymous: '/sign_in' } },
  '/test/view': { query: { ot_id: '72' } },
  '/panel/test_result': { query: { test_id: '71', school_id: '11' } },
  '/panel/online_test/add_test_ques': { query: { test_id: '71' } },
  '/panel/online_test/edit_test': { query: { test_id: '71' } },
  '/panel/online_test/test_analytics': { query: { test_id: '71' } },
  '/panel/employees/assign-employee': { query: { id: '611' } },
  '/panel/employees/edit-employee': { query: { id: '611' } },
  '/panel/edit-student': { query: { id: '901' } },
  '/panel/edit-institute': { query: { id: '11' } },
  '/panel/edit-institute-admin': { query: { id: '401' } },
  '/panel/edit-instructor': { query: { id: '201' } },
  '/panel/franchise/edit': { query: { id: '501' } },
  '/panel/edit-franchise-admin': { query: { id: '501' } },
  '/panel/quiz_reports/view': { query: { id: '901', name: 'Ravi Kumar' } },
  '/app/course': { query: { sub_cat_id: '41', subject_name: 'Algebra', class_name: 'B.Sc. Maths' } },
  '/app/placement_preparation/topics': { query: { placementId: '81', attemptId: '811' } },
  '/app/placement_preparation/result': { query: { placementId: '81', attemptId: '811' } },
  '/panel/placement_preparation/results': { query: { placementId: '81' } },
  '/placement_preparation': { query: { placementId: '81' } },
  '/placement_preparation/result': { query: { placementId: '81', attemptId: '811' } },
  '/app/placement_preparation/open': { query: { placementId: '81' } },
  '/placement_preparation/report': { query: { com_id: '7', user_id: '301', c_id: '3' } },
  '/app/hackathon/open_hackathon': { query: { hackathonId: '851' } },
  '/panel/hackathon/open_hackathon': { query: { hackathonId: '851' } },
};

// a contest open to anyone without a time limit, with one problem of the bank
const contest = { id: 851, name: 'Open Cup', start_time: '', end_time: '', questions: [8511], question_list: ['Prefix Sums'] };
const contestProblem = {
  id: 8511, name: 'Prefix Sums', difficulty: 'MEDIUM', description: 'Return the running sums of **a**.',
  public_test_case: JSON.stringify([{ input: { a: [1, 2] }, output: [1, 3] }]),
  code_languages: [{ language: 'js', starter_code: 'function sums(a) {\n  return a;\n}\n' }],
  answer: 'SOLVED',
};

// the window the layout checks look at: the smallest the program's window is meant for
const viewport = { width: 1024, height: 700 };
// how far content keeps from the window's edges
const margin = 8;

// one visit per kind of layout, photographed once its first screen is checked
const photos = {
  '/virtual_labs signed out': 'default',
  '/test/view as role 3': 'blank',
  '/panel as role 1': 'staff',
  '/app as role 3': 'learner',

  '/404 signed out': 'error',
};
const artefacts = path.join(web, '..', 'build/artefacts/layouts');

// Menus a visit opens once its first screen is looked at, each looked at while open: the header's
// user menu of each frame that has one, and menus of the pages (by their button's name).
const userMenu = 'the user menu';
const menusOpened = {
  '/panel/students as role 1': [userMenu, 'Add Student'],
  '/panel/courses as role 1': ['Add New Course'],
  '/panel/resume_templates as role 1': ['New template'],
  '/app as role 3': [userMenu],
  '/course/lesson as role 3': [userMenu],
};

const staffRoles = [1, 2, 4, 5, 6, 8, 100];
const limits = { 2: table.allowListA, 4: table.allowListB, 5: table.allowListC };

/** [route, role or null for signed out] for every visit of the sweep. */
function visits() {
  const out = [];
  for (const route of Object.keys(table.routes)) {
    if (route.startsWith('/panel')) {
      for (const role of staffRoles) if (!limits[role] || limits[role].has(route)) out.push([route, role]);
    } else {
      out.push([route, 3]);
    }
    if (table.openPaths.has(route)) out.push([route, null]);
  }
  return out;
}

const busy = '.mantine-Loader-root, .mantine-Skeleton-root[data-visible], [aria-busy="true"]';
/** What of `sel` shows (run in the page): the names of the places it shows in. */
const shownBusy = (sel) => [
  ...new Set(
    [...document.querySelectorAll(sel)]
      .filter((e) => e.checkVisibility() && e.getClientRects().length)
      .map((e) => (e.closest('[aria-label]')?.getAttribute('aria-label') ?? e.parentElement?.innerText ?? '').trim().slice(0, 60)),
  ),
];

/**
 * What is wrong with the laid-out page (run in the page): the level-1 headings, sideways
 * scrolling, text cut off by a box that hides its overflow (text-overflow ellipsis included),
 * and content closer to the window's edges than `margin`.
 */
function layoutFaults(margin) {
  const out = [];
  const seen = (e) => e.checkVisibility({ visibilityProperty: true, opacityProperty: true }) && e.getClientRects().length > 0;
  const name = (t) => t.replace(/\s+/g, ' ').trim().slice(0, 50);
  const headings = [...document.querySelectorAll('h1')].filter(seen);
  if (headings.length !== 1) out.push(`${headings.length} level-1 headings${headings.length ? `: ${headings.map((h) => JSON.stringify(name(h.innerText))).join(', ')}` : ''}`);
  const doc = document.scrollingElement;
  if (doc.scrollWidth > doc.clientWidth) out.push(`the page scrolls sideways (${doc.scrollWidth} px in a ${doc.clientWidth} px window)`);

  // the boxes that clip an element: every ancestor whose overflow is not visible
  const clips = new Map();
  const clippersOf = (e) => {
    if (!e || e === document.documentElement) return [];
    if (clips.has(e)) return clips.get(e);
    const own = getComputedStyle(e).overflowX !== 'visible' || getComputedStyle(e).overflowY !== 'visible' ? [e] : [];
    const all = [...own, ...clippersOf(e.parentElement)];
    clips.set(e, all);
    return all;
  };
  const inner = (e) => {
    const r = e.getBoundingClientRect();
    const left = r.left + e.clientLeft;
    const top = r.top + e.clientTop;
    return { left, top, right: left + e.clientWidth, bottom: top + e.clientHeight };
  };
  // a box of one pixel that hides its overflow is text for screen readers only
  const readerOnly = (e) => e.clientWidth <= 1 || e.clientHeight <= 1;
  const W = doc.clientWidth;
  const H = window.innerHeight;
  // whether what shows of a rectangle (inside every box that clips it and the window) comes
  // closer than the margin to the window's sides or top
  const nearEdge = (r, boxes, slack = 0) => {
    let v = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (const b of [...boxes.map(inner), { left: 0, top: 0, right: W, bottom: H }]) {
      v = { left: Math.max(v.left, b.left), top: Math.max(v.top, b.top), right: Math.min(v.right, b.right), bottom: Math.min(v.bottom, b.bottom) };
    }
    if (v.right - v.left < 1 || v.bottom - v.top < 1) return false;
    return v.left < margin - slack || v.right > W - margin + slack || v.top < margin / 2 - slack;
  };
  const clipped = new Set();
  const edge = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const holder = t.parentElement;
    if (!t.data.trim() || !holder || !seen(holder)) continue;
    const boxes = clippersOf(holder);
    if (boxes.some(readerOnly)) continue;
    range.selectNodeContents(t);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
    if (!rects.length) continue;
    // cut off: text runs past the nearest box that hides rather than scrolls what overflows it
    const near = boxes.find((b) => getComputedStyle(b).overflowX !== 'visible');
    if (near && ['hidden', 'clip'].includes(getComputedStyle(near).overflowX)) {
      const b = inner(near);
      if (rects.some((r) => r.right > b.right + 1 || r.left < b.left - 1)) clipped.add(name(holder.innerText || t.data));
    }
    for (const r of rects) if (nearEdge(r, boxes)) edge.add(name(t.data));
  }
  // framed boxes (cards, fields, buttons) keep clear of the window's sides too
  for (const e of document.querySelectorAll('.mantine-Paper-root[data-with-border], .mantine-Card-root, button, input, textarea, select, table')) {
    const boxes = clippersOf(e.parentElement);
    if (!seen(e) || boxes.some(readerOnly)) continue;
    const r = e.getBoundingClientRect();
    if (r.width >= 2 && r.height >= 2 && nearEdge(r, boxes, 0.5)) edge.add(`<${e.tagName.toLowerCase()}> ${name(e.innerText ?? e.getAttribute('aria-label') ?? '')}`);
  }
  if (clipped.size) out.push(`text cut off by its box: ${[...clipped].map((c) => JSON.stringify(c)).join(', ')}`);
  if (edge.size) out.push(`content at the window's edge: ${[...edge].slice(0, 8).map((c) => JSON.stringify(c)).join(', ')}`);
  return out;
}

/** Impacts that fail a visit; the others are noted. */
const failing = new Set(['serious', 'critical']);
/** What each visit's engine run found, by rule, for the build's artefacts. */
const findings = new Map();

/**
 * The accessibility engine's violations on the page as it stands (one run), each with its rule,
 * impact, help text and the elements at fault; the engine goes into a document once, and a
 * visit that moved on inside the app finds it there. Frames hold the labs' own pages: not ours.
 */
async function accessibility(page) {
  if (!(await page.evaluate(() => typeof window.axe?.run === 'function'))) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { iframes: false, resultTypes: ['violations'] });
    return violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => n.target.join(' ')) }));
  });
}

/** Splits the engine's findings into the visit's faults and its notes, and keeps them for the artefacts. */
function judged(name, violations) {
  findings.set(name, violations.map(({ id, impact, nodes }) => ({ id, impact, nodes: nodes.length })));
  const line = (v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.length} at ${v.nodes.slice(0, 3).join(', ')}${v.nodes.length > 3 ? ', …' : ''}`;
  return {
    faults: violations.filter((v) => failing.has(v.impact)).map((v) => `accessibility: ${line(v)}`),
    notes: violations.filter((v) => !failing.has(v.impact)).map(line),
  };
}

/**
 * Opens the menu of `trigger` (the user menu, or a page's menu by its button's name), runs the
 * engine while it shows, and closes it with Escape; the engine's faults and notes.
 */
async function withMenuOpen(page, visit, trigger) {
  const button = trigger === userMenu ? page.locator('.user-menu-button') : page.getByRole('button', { name: trigger, exact: true });
  await button.click();
  const menu = page.getByRole('menu');
  await menu.waitFor();
  // its opening transition run, so that colours are read as they show
  await page.waitForFunction(() => [...document.querySelectorAll('[role=menu]')].every((m) => getComputedStyle(m).opacity === '1'));
  const engine = judged(`${visit}, ${trigger} open`, await accessibility(page));
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
  return { faults: engine.faults.map((f) => `${trigger} open: ${f}`), notes: engine.notes.map((n) => `${trigger} open: ${n}`) };
}

/** A visit's name: its route and who makes it. */
const visitName = (route, role) => `${route} ${role === null ? 'signed out' : `as role ${role}`}`;

// A layout kind: the frame a route is shown in, and whether a gate stands before it.
const kindOf = (route) => `${table.routes[route].layout}${table.routes[route].placementGate ? ' gated' : ''}`;

// Visits of one role run one after another in a lane: one page (with its own storage and bridge
// harness) that stays signed in, moving on inside the loaded app as a user's clicks would. A
// role's first visit of each layout kind, and each photographed one, loads the page afresh, so
// the start-up path, the gates and the title before the first paint are seen as a new window
// sees them. Lanes of a role are about this long; a few lanes run at once.
const laneLength = 40;
// A lane is its page's renderers and a bridge harness: about 450 MiB of resident memory at the
// peak of a sweep (six lanes: renderers 2.7 GB, harnesses 0.17 GB); the browser's other
// processes and this one (servers included) hold about 1.1 GB more. Lanes fit in the free
// memory, and leave cores to this process and the servers it runs.
const laneMemory = 450 * 2 ** 20;
const sharedMemory = 1100 * 2 ** 20;
const freeMemory = process.availableMemory?.() ?? os.freemem();
const lanesAtOnce = Math.max(1, Math.min(6, Math.max(2, idleCores() - 2), Math.floor((freeMemory - sharedMemory) / laneMemory)));

function visitOf(route, role) {
  const v = { route, role, name: visitName(route, role), full: false };
  v.result = new Promise((resolve) => (v.settle = resolve));
  return v;
}

// Lanes of the sweep over three routes whose page fails as the middle one loads: its renderer
// crashes once or twice, or the server refuses the page (a failure of the visit's own).
const troubleRoutes = ['/app/profile', '/app/my_courses', '/app/certificates'];
function troubleLane(what) {
  // named apart from the sweep's own visits of these routes in what the engine found
  const visits = troubleRoutes.map((route) => ({ ...visitOf(route, 3), key: `${route} as role 3, ${Object.keys(what)[0]}: ${Object.values(what)[0]}` }));
  // the middle one loads its page afresh: its load is where the trouble is
  visits[1].full = true;
  return { role: 3, visits, trouble: { route: troubleRoutes[1], crashes: 0, refusals: 0, ...what, opens: 0, loads: 0, failed: null } };
}
const troubled = { once: troubleLane({ crashes: 1 }), twice: troubleLane({ crashes: 2 }), refused: troubleLane({ refusals: 1 }) };

/** The visits of the sweep (in the route table's order) and the lanes that make them. */
function plan() {
  const byRole = new Map();
  const all = visits().map(([route, role]) => {
    const v = visitOf(route, role);
    if (!byRole.has(role)) byRole.set(role, []);
    byRole.get(role).push(v);
    return v;
  });
  const lanes = [];
  for (const [role, list] of byRole) {
    const kinds = new Set();
    for (const v of list) {
      v.full = !kinds.has(kindOf(v.route)) || v.name in photos;
      kinds.add(kindOf(v.route));
    }
    const count = Math.ceil(list.length / laneLength);
    for (let i = 0; i < count; i++) lanes.push({ role, visits: list.filter((_, j) => j % count === i) });
  }
  return { all, lanes: [...lanes.sort((a, b) => b.visits.length - a.visits.length), ...Object.values(troubled)] };
}

/**
 * The page's requests and bridge commands (`calls`: the bridge's call list): `quiet()` resolves
 * once for `quietMs` no request has been in flight and no command has gone to the bridge, and
 * the page has since been idle (what the last answers set off has been done) with none started.
 */
function traffic(page, calls) {
  let inFlight = 0;
  let changes = 0;
  let changed = Date.now();
  const change = () => {
    changes += 1;
    changed = Date.now();
  };
  page.on('request', () => {
    inFlight += 1;
    change();
  });
  const end = () => {
    inFlight = Math.max(0, inFlight - 1);
    change();
  };
  page.on('requestfinished', end);
  page.on('requestfailed', end);
  const idle = () => new Promise((r) => requestAnimationFrame(() => requestIdleCallback(() => r())));
  return {
    async quiet({ quietMs = 250, timeout = 30_000 } = {}) {
      const until = Date.now() + timeout;
      let seen = calls.length;
      for (;;) {
        if (calls.length !== seen) (seen = calls.length), change();
        if (inFlight === 0 && Date.now() - changed >= quietMs) {
          const before = changes;
          // a page that loads another document meanwhile has not settled
          const still = await page.evaluate(idle).then(() => true, (e) => (/context was destroyed/.test(e.message) ? false : Promise.reject(e)));
          if (still && calls.length === seen && changes === before) return;
        }
        if (Date.now() > until) throw new Error(`network still busy after ${timeout} ms`);
        await new Promise((r) => setTimeout(r, 25));
      }
    },
  };
}

/** Opens the lane's page, signed in as its role; `trouble`: what befalls the load of its route. */
async function openLane(env, role, trouble) {
  const { context, page, problems, bridge } = await openPage(env, {
    ...(role === null ? {} : { role }),
    // the program's connectivity check asks the fake server, as it would ask the internet
    bridge: { probe: `${env.fake.origin}/api/v1/health` },
  });
  if (trouble) {
    trouble.opens += 1;
    const at = new URL(`${env.site.url}${trouble.route}/`);
    let loading = false;
    await context.route((u) => u.origin === at.origin && (u.pathname === at.pathname || u.pathname.startsWith('/_next/')), async (load) => {
      if (new URL(load.request().url()).pathname === at.pathname) {
        trouble.loads += 1;
        if (trouble.refusals > 0) {
          trouble.refusals -= 1;
          return load.fulfill({ status: 500, contentType: 'text/html', body: '<!doctype html><title>Refused</title><p>Refused</p>' });
        }
        loading = trouble.crashes > 0;
        return load.continue();
      }
      // the route's document has come and asks for its scripts: the renderer goes while one is held
      if (!loading) return load.continue();
      loading = false;
      trouble.crashes -= 1;
      // something in its console for the failure to show
      await page.evaluate(() => console.error('the renderer goes now')).catch(() => {});
      await until(() => problems.includes('console: the renderer goes now'), 'the console line').catch(() => {});
      const crashed = await crashPage(page).then(() => true, (e) => ((trouble.failed = e.message), false));
      return crashed ? load.abort().catch(() => {}) : load.continue();
    });
  }
  const unrouted = [];
  page.on('response', async (r) => {
    if (r.status() !== 404 || !r.url().startsWith(env.fake.origin)) return;
    const body = await r.json().catch(() => ({}));
    if (String(body?.message ?? '').startsWith('No route')) unrouted.push(body.message);
  });
  // the title as the first screen with anything on it is painted
  await page.addInitScript(() => {
    const look = () => {
      const root = document.getElementById('__next');
      if (root && root.innerText.trim()) window.__firstTitle = document.title;
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  await page.setViewportSize(viewport);
  return { context, page, problems, unrouted, traffic: traffic(page, bridge.calls), fresh: true };
}

/**
 * Moves the loaded app on to `url` as a link would, and notes the title as the first frame of
 * the route it lands on (`lands`) is painted; false when the app cannot (it is not loaded).
 */
function moveOn([url, lands]) {
  const router = window.next?.router;
  if (!router?.events) return false;
  window.__firstTitle = undefined;
  const done = (to) => {
    if ((to.split('?')[0].replace(/\/$/, '') || '/') !== lands) return;
    router.events.off('routeChangeComplete', done);
    requestAnimationFrame(() => (window.__firstTitle = document.title));
  };
  router.events.on('routeChangeComplete', done);
  return router.push(url).then(() => true, (e) => `the app could not move on: ${e?.message ?? e}`);
}

async function sweep(env, lane, v) {
  const { page, problems, unrouted } = lane;
  const need = needs[v.route] ?? {};
  // what went wrong on the way here belongs to this visit
  problems.length = 0;
  unrouted.length = 0;
  const query = need.query ? `?${new URLSearchParams(need.query)}` : '';
  const address = `${v.route === '/' ? '/' : `${v.route}/`}${query}`;
  const lands = need.lands?.[v.role ?? 'anonymous'] ?? need.lands?.[v.role && v.role !== 3 ? 'staff' : v.role] ?? v.route;
  // a route the app cannot show inside itself is a full load (its page goes as the move starts)
  const moved = v.full || lane.fresh ? false : await page.evaluate(moveOn, [address, lands]).catch((e) => (/context was destroyed/.test(e.message) ? true : Promise.reject(e)));
  if (typeof moved === 'string') return [moved];
  if (!moved) await page.goto(`${env.site.url}${address}`);
  lane.fresh = false;
  const want = (p) => p.replace(/\/$/, '') || '/';
  await page.waitForURL((u) => want(u.pathname) === lands, { timeout: 15_000 });
  await lane.traffic.quiet();
  const landed = want(new URL(page.url()).pathname);
  if (landed !== lands) return [`went on to ${landed}`];
  const stuck = await page
    .waitForFunction(`(${shownBusy})(${JSON.stringify(busy)}).length === 0`, null, { timeout: 10_000 })
    .then(() => null, async () => `a loader or skeleton still shows once the network is quiet: ${JSON.stringify(await page.evaluate(`(${shownBusy})(${JSON.stringify(busy)})`))}`);
  const state = await page.evaluate(() => ({
    first: window.__firstTitle,
    title: document.title,
    text: document.body.innerText,
  }));
  const layout = await page.evaluate(`(${layoutFaults})(${margin})`);
  const engine = judged(v.key ?? v.name, await accessibility(page));
  v.notes = engine.notes;
  for (const trigger of (v.key ? [] : menusOpened[v.name]) ?? []) {
    const open = await withMenuOpen(page, v.name, trigger);
    engine.faults.push(...open.faults);
    v.notes.push(...open.notes);
  }
  const photo = photos[v.name];
  if (photo) {
    fs.mkdirSync(artefacts, { recursive: true });
    await page.screenshot({ path: path.join(artefacts, `${photo}.png`) });
  }
  return [
    ...problems,
    ...unrouted,
    ...(stuck ? [stuck] : []),
    ...(/something went wrong/i.test(state.text) ? ['"Something went wrong" shows'] : []),
    ...(state.first === 'Tamsket' || state.first === '' ? [`title "${state.first}" on the first screen`] : []),
    ...(state.title === 'Tamsket' || !state.title ? [`title "${state.title}" once loaded`] : []),
    ...layout,
    ...engine.faults,
  ];
}

/**
 * Makes a lane's visits in turn; a visit that broke off leaves the next to load afresh. A page
 * whose renderer crashes is opened again, signed in as before, and the visit made once more
 * (each visit notes the routes it crashed on).
 */
async function runLane(env, { role, visits: list, trouble }) {
  let kept;
  let crashes = [];
  try {
    kept = await keepPage(() => openLane(env, role, trouble), { onCrash: (route) => crashes.push(route) });
    for (const v of list) {
      crashes = [];
      try {
        const faults = await kept.visit(v.route, (lane) => sweep(env, lane, v));
        v.settle({ faults, crashes });
      } catch (e) {
        kept.opened.fresh = true;
        v.settle({ error: e, crashes });
      }
    }
  } catch (e) {
    for (const v of list) v.settle({ error: e, crashes });
  } finally {
    await kept?.close();
  }
}

async function runLanes(env, lanes) {
  const queue = [...lanes];
  const worker = async () => {
    for (let lane = queue.shift(); lane; lane = queue.shift()) await runLane(env, lane);
  };
  await Promise.all(Array.from({ length: lanesAtOnce }, worker));
}

// Pages past their first screen, as a learner with something everywhere sees them (a fake server
// of their own, filled by one fixture): each is looked at by the engine once it shows what it was
// opened for, after what a user would have done there (`act`), and with its menus open.
const ideCommands = { check_compiler: () => true, run_code_interactive: () => null, send_process_input: () => null, terminate_process: () => null };
const learnerId = 301;
const filledStates = [
  {
    name: 'the placement overview with résumés and a score',
    path: '/app/placement_preparation/dashboard/',
    shows: (page) => page.locator('.part-gauges a').first(),
  },
  {
    name: 'the interviews page with résumés',
    path: '/app/ai_interview_results/',
    shows: (page) => page.locator('.resume-interview').first(),
  },
  {
    name: 'the résumé home with résumés',
    path: '/app/resume/',
    shows: (page) => page.getByRole('button', { name: 'More actions for Lena CV' }),
    menus: ['More actions for Lena CV'],
  },
  {
    name: 'a lesson with its course tree',
    path: filledLessonPath,
    shows: (page) => page.locator('.lesson-row[data-active]'),
  },
  {
    name: 'the IDE after a run',
    path: '/virtual_labs/ide/?lang=71',
    bridge: { commands: ideCommands },
    storage: { [`ovx-ide-${learnerId}-71`]: "n = input('Name? ')\nprint('Hello, ' + n)\n" },
    shows: (page) => page.locator('.cm-content'),
    // a line of every kind: starting, output, input, errors, the stop and a console command
    async act(page, bridge) {
      await page.getByRole('button', { name: 'Run Code' }).click();
      await until(() => bridge.callsOf('run_code_interactive').length > 0, 'the program start');
      const session_id = bridge.callsOf('run_code_interactive')[0].args.sessionId;
      await bridge.emit('process-output', { session_id, output_type: 'stdout', data: 'Name? ' });
      const input = page.getByTestId('ide-console-input');
      await input.fill('Ada');
      await input.press('Enter');
      await bridge.emit('process-output', { session_id, output_type: 'stdout', data: 'Hello, Ada\n' });
      await bridge.emit('process-output', { session_id, output_type: 'stderr', data: 'Traceback: a warning on the way\n' });
      await page.getByTestId('ide-console-output').getByText('Traceback').waitFor();
      await page.getByRole('button', { name: 'Stop' }).click();
      await page.locator('.console-warning', { hasText: 'Program stopped.' }).waitFor();
      await input.fill('ls');
      await input.press('Enter');
      await page.locator('.console-info', { hasText: 'Command received: ls' }).waitFor();
    },
  },
  {
    name: 'an online test in progress',
    path: '/test/?id=7&attempt_id=att-1',
    bridge: true,
    prepare(bridge) {
      const questions = [
        question('q1', 'Which is a prime?', 'SINGLE_CHOICE', [['o1', 'Four'], ['o2', 'Seven']]),
        question('q2', 'Six times seven?', 'BLANK'),
      ];
      bridge.state.cacheFiles.set(`${learnerId}-tests-list-v2`, cacheFile([entryWithQuestions('7', questions)]));
    },
    shows: (page) => page.getByRole('dialog', { name: 'Full Screen' }).getByRole('button', { name: 'OK' }),
    async act(page) {
      await page.getByRole('dialog', { name: 'Full Screen' }).getByRole('button', { name: 'OK' }).click();
      await page.getByRole('dialog', { name: 'Full Screen' }).waitFor({ state: 'hidden' });
      await page.getByText('Seven', { exact: true }).click();
    },
  },
];

/** Opens one filled state in a page of its own; its faults (engine and page problems). */
async function visitFilled(filled, state) {
  const { context, page, problems, bridge } = await openPage(filled, {
    role: 3,
    bridge: state.bridge ?? false,
    storage: state.storage ?? {},
  });
  try {
    state.prepare?.(bridge);
    // a running test asks before it is left; the page is closed without asking
    page.on('dialog', (d) => void d.accept());
    await page.setViewportSize(viewport);
    await page.goto(`${filled.site.url}${state.path}`);
    await state.shows(page).waitFor({ timeout: 20_000 });
    await state.act?.(page, bridge);
    await page.waitForFunction(`(${shownBusy})(${JSON.stringify(busy)}).length === 0`, null, { timeout: 10_000 });
    const engine = judged(state.name, await accessibility(page));
    const notes = [...engine.notes];
    for (const trigger of state.menus ?? []) {
      const open = await withMenuOpen(page, state.name, trigger);
      engine.faults.push(...open.faults);
      notes.push(...open.notes);
    }
    return { faults: [...problems, ...engine.faults], notes };
  } finally {
    await context.close();
  }
}

const { all, lanes } = plan();
let env;
let filled;
let running;
const filledResults = new Map();
before(async () => {
  env = await startEnvironment();
  env.fake.problems.put(contestProblem);
  env.fake.contests.putHackathon(contest);
  running = runLanes(env, lanes);
  filled = await startEnvironment({ browser: env.browser });
  installFilledLearner(filled.fake);
  // one after another, beside the lanes
  let chain = Promise.resolve();
  for (const state of filledStates) {
    const result = chain.then(() => visitFilled(filled, state)).then((r) => r, (error) => ({ error }));
    filledResults.set(state.name, result);
    chain = result;
  }
});
after(async () => {
  await running;
  await Promise.all(filledResults.values());
  await filled?.close();
  await env?.close();
  // the engine's findings of every visit, and how many visits each rule was found on
  const byRule = {};
  for (const list of findings.values()) for (const f of list) byRule[`${f.id} (${f.impact})`] = (byRule[`${f.id} (${f.impact})`] ?? 0) + 1;
  fs.mkdirSync(artefacts, { recursive: true });
  fs.writeFileSync(path.join(artefacts, '..', 'accessibility.json'), `${JSON.stringify({ visits: findings.size, byRule, findings: Object.fromEntries(findings) }, null, 1)}\n`);
});

describe('route sweep', { concurrency: true }, () => {
  for (const v of all) {
    it(v.name, async (t) => {
      const { faults, error, crashes } = await v.result;
      for (const route of crashes) t.diagnostic(`the page crashed on ${route}; the visit was made again in a new page`);
      for (const note of v.notes ?? []) t.diagnostic(`${v.route}: accessibility: ${note}`);
      if (error) throw error;
      assert.deepEqual(faults, []);
    });
  }
  // the contest layout is the problem route inside an attempt, behind its full-screen prompt
  it('the contest layout as role 3', async (t) => {
    const { context, page, problems } = await openPage(env, { role: 3, bridge: { probe: `${env.fake.origin}/api/v1/health` } });
    try {
      await page.setViewportSize(viewport);
      await page.goto(`${env.site.url}/app/code_editor/problem/?attachmentId=U${contest.id}&hackathonId=${contest.id}`);
      const prompt = page.getByRole('dialog', { name: 'Full Screen' });
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      await page.locator('.problem-statement').getByRole('heading', { name: contestProblem.name }).waitFor();
      const layout = await page.evaluate(`(${layoutFaults})(${margin})`);
      const engine = judged('the contest layout as role 3', await accessibility(page));
      for (const note of engine.notes) t.diagnostic(`/app/code_editor/problem (contest): accessibility: ${note}`);
      fs.mkdirSync(artefacts, { recursive: true });
      await page.screenshot({ path: path.join(artefacts, 'contest.png') });
      assert.deepEqual([...problems, ...layout, ...engine.faults], []);
    } finally {
      await context.close();
    }
  });
  it('has a visit for each kind of layout it photographs and each visit it opens menus on', () => {
    const names = new Set(all.map((v) => v.name));
    assert.deepEqual([...Object.keys(photos), ...Object.keys(menusOpened)].filter((n) => !names.has(n)), []);
  });
});

describe('route sweep past the first screen', { concurrency: true }, () => {
  for (const state of filledStates) {
    it(state.name, async (t) => {
      const { faults, notes, error } = await filledResults.get(state.name);
      for (const note of notes ?? []) t.diagnostic(`${state.path}: accessibility: ${note}`);
      if (error) throw error;
      assert.deepEqual(faults, []);
    });
  }
});

describe('a sweep lane whose page fails on a visit', { concurrency: true }, () => {
  const results = async (lane) => {
    const out = await Promise.all(lane.visits.map((v) => v.result));
    return out.map(({ faults, error, crashes }) => ({ faults: faults ?? String(error?.message ?? error), crashes }));
  };
  // the pages the lane opened, and the loads of the troubled route
  const counts = ({ trouble }) => ({ opens: trouble.opens, loads: trouble.loads });
  const [, route] = troubleRoutes;

  it('a renderer crash mid-visit: the lane opens a new page, signs in again, and that visit and the next pass', async () => {
    const got = await results(troubled.once);
    assert.equal(troubled.once.trouble.failed, null);
    assert.deepEqual(got, [{ faults: [], crashes: [] }, { faults: [], crashes: [route] }, { faults: [], crashes: [] }]);
    assert.deepEqual(counts(troubled.once), { opens: 2, loads: 2 });
  });
  it(`a visit whose renderer crashes twice fails with "the page crashed on ${route}" and its console; the lane goes on`, async () => {
    const [first, crashed, next] = await results(troubled.twice);
    assert.equal(troubled.twice.trouble.failed, null);
    assert.deepEqual([first, next], [{ faults: [], crashes: [] }, { faults: [], crashes: [] }]);
    assert.deepEqual(crashed.crashes, [route]);
    assert.equal(crashed.faults, `the page crashed on ${route}\n  console: the renderer goes now`);
    // the first page, the one after its first crash, the one after its second
    assert.deepEqual(counts(troubled.twice), { opens: 3, loads: 2 });
  });
  it('a visit that fails for itself (the server refuses its page) fails as it did and is not made again', async () => {
    const [first, refused, next] = await results(troubled.refused);
    assert.deepEqual([first, next], [{ faults: [], crashes: [] }, { faults: [], crashes: [] }]);
    assert.ok(Array.isArray(refused.faults) && refused.faults.length, JSON.stringify(refused.faults));
    assert.deepEqual(refused.crashes, []);
    assert.deepEqual(counts(troubled.refused), { opens: 1, loads: 1 });
  });
});
