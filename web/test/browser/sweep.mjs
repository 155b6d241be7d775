// Every route of the route table as each fixture role it admits (and signed out on the open
// paths): the first screen opens populated, with its own title, and nothing goes wrong on the way.
// Each first screen is also looked at as laid out in a small window: one level-1 heading, no
// sideways scrolling, no text cut off by its box, and the content clear of the window's edges.
// A screenshot of each kind of layout is kept for the build's artefacts.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { transformSync } from 'esbuild';
import { startEnvironment, openPage } from './harness.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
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

/**
 * Resolves once for `quietMs` no request of the page has been in flight and no command has gone
 * to the bridge (`calls`: the bridge's call list, when it keeps one).
 */
function networkQuiet(page, calls, { quietMs = 500, timeout = 30_000 } = {}) {
  let inFlight = 0;
  let timer;
  let settle;
  let seen = calls?.length ?? 0;
  const done = new Promise((resolve, reject) => {
    settle = resolve;
    setTimeout(() => reject(new Error(`network still busy after ${timeout} ms`)), timeout).unref();
  });
  const arm = () => {
    clearTimeout(timer);
    if (inFlight > 0) return;
    timer = setTimeout(() => {
      const now = calls?.length ?? 0;
      if (now === seen) settle();
      else (seen = now), arm();
    }, quietMs);
  };
  page.on('request', () => { inFlight += 1; clearTimeout(timer); });
  const end = () => { inFlight = Math.max(0, inFlight - 1); arm(); };
  page.on('requestfinished', end);
  page.on('requestfailed', end);
  return { wait: () => (arm(), done) };
}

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

async function sweep(env, route, role, photo) {
  const need = needs[route] ?? {};
  const { context, page, problems, bridge } = await openPage(env, {
    ...(role === null ? {} : { role }),
    // the program's connectivity check asks the fake server, as it would ask the internet
    bridge: { probe: `${env.fake.origin}/api/v1/health` },
  });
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
  const quiet = networkQuiet(page, bridge?.calls);
  try {
    const query = need.query ? `?${new URLSearchParams(need.query)}` : '';
    await page.goto(`${env.site.url}${route === '/' ? '/' : `${route}/`}${query}`);
    const lands = need.lands?.[role ?? 'anonymous'] ?? need.lands?.[role && role !== 3 ? 'staff' : role] ?? route;
    const want = (p) => p.replace(/\/$/, '') || '/';
    await page.waitForURL((u) => want(u.pathname) === lands, { timeout: 15_000 });
    await quiet.wait();
    const landed = want(new URL(page.url()).pathname);
    if (landed !== lands) return [`went on to ${landed}`];
    const shown = (sel) => [
      ...new Set(
        [...document.querySelectorAll(sel)]
          .filter((e) => e.checkVisibility() && e.getClientRects().length)
          .map((e) => (e.closest('[aria-label]')?.getAttribute('aria-label') ?? e.parentElement?.innerText ?? '').trim().slice(0, 60)),
      ),
    ];
    const stuck = await page
      .waitForFunction(`(${shown})(${JSON.stringify(busy)}).length === 0`, null, { timeout: 10_000 })
      .then(() => null, async () => `a loader or skeleton still shows once the network is quiet: ${JSON.stringify(await page.evaluate(`(${shown})(${JSON.stringify(busy)})`))}`);
    const state = await page.evaluate(() => ({
      first: window.__firstTitle,
      title: document.title,
      text: document.body.innerText,
    }));
    const layout = await page.evaluate(`(${layoutFaults})(${margin})`);
    if (photo) {
      fs.mkdirSync(artefacts, { recursive: true });
      await page.screenshot({ path: path.join(artefacts, `${photo}.png`) });
    }
    const faults = [
      ...problems,
      ...unrouted,
      ...(stuck ? [stuck] : []),
      ...(/something went wrong/i.test(state.text) ? ['"Something went wrong" shows'] : []),
      ...(state.first === 'Tamsket' || state.first === '' ? [`title "${state.first}" on the first screen`] : []),
      ...(state.title === 'Tamsket' || !state.title ? [`title "${state.title}" once loaded`] : []),
      ...layout,
    ];
    return faults;
  } finally {
    await context.close();
  }
}

let env;
before(async () => {
  env = await startEnvironment();
  env.fake.problems.put(contestProblem);
  env.fake.contests.putHackathon(contest);
});
after(() => env?.close());

describe('route sweep', { concurrency: 6 }, () => {
  for (const [route, role] of visits()) {
    const name = `${route} ${role === null ? 'signed out' : `as role ${role}`}`;
    it(name, async () => {
      assert.deepEqual(await sweep(env, route, role, photos[name]), []);
    });
  }
  // the contest layout is the problem route inside an attempt, behind its full-screen prompt
  it('the contest layout as role 3', async () => {
    const { context, page, problems } = await openPage(env, { role: 3, bridge: { probe: `${env.fake.origin}/api/v1/health` } });
    try {
      await page.setViewportSize(viewport);
      await page.goto(`${env.site.url}/app/code_editor/problem/?attachmentId=U${contest.id}&hackathonId=${contest.id}`);
      const prompt = page.getByRole('dialog', { name: 'Full Screen' });
      await prompt.getByRole('button', { name: 'OK' }).click();
      await prompt.waitFor({ state: 'detached' });
      await page.locator('.problem-statement').getByRole('heading', { name: contestProblem.name }).waitFor();
      const layout = await page.evaluate(`(${layoutFaults})(${margin})`);
      fs.mkdirSync(artefacts, { recursive: true });
      await page.screenshot({ path: path.join(artefacts, 'contest.png') });
      assert.deepEqual([...problems, ...layout], []);
    } finally {
      await context.close();
    }
  });
  it('has a visit for each kind of layout it photographs', () => {
    const names = new Set(visits().map(([route, role]) => `${route} ${role === null ? 'signed out' : `as role ${role}`}`));
    assert.deepEqual(Object.keys(photos).filter((n) => !names.has(n)), []);
  });
});
