// Every route of the route table as each fixture role it admits (and signed out on the open
// paths): the first screen opens populated, with its own title, and nothing goes wrong on the way.
// Not in the default browser set until every route passes it: `node --test test/browser/sweep.mjs`.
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
  '/': { lands: { 3: '/app', staff: '/panel' } },
  '/virtual_labs/ide': { query: { lang: '71' } },
  '/ai_interview/result': { query: { id: '77' } },
  '/test/view': { query: { ot_id: '72' } },
  '/panel/test_result': { query: { test_id: '71', school_id: '11' } },
  '/panel/online_test/add_test_ques': { query: { test_id: '71' } },
  '/panel/online_test/edit_test': { query: { test_id: '71' } },
  '/panel/online_test/test_analytics': { query: { test_id: '71' } },
  '/panel/employees/assign-employee': { query: { id: '611' } },
  '/panel/employees/edit-employee': { query: { id: '611' } },
  '/panel/edit-student': { query: { id: '901' } },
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

async function sweep(env, route, role) {
  const need = needs[route] ?? {};
  const { context, page, problems, bridge } = await openPage(env, { ...(role === null ? {} : { role }), bridge: true });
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
    const faults = [
      ...problems,
      ...unrouted,
      ...(stuck ? [stuck] : []),
      ...(/something went wrong/i.test(state.text) ? ['"Something went wrong" shows'] : []),
      ...(state.first === 'Tamsket' || state.first === '' ? [`title "${state.first}" on the first screen`] : []),
      ...(state.title === 'Tamsket' || !state.title ? [`title "${state.title}" once loaded`] : []),
    ];
    return faults;
  } finally {
    await context.close();
  }
}

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

describe('route sweep', { concurrency: 6 }, () => {
  for (const [route, role] of visits()) {
    it(`${route} ${role === null ? 'signed out' : `as role ${role}`}`, async () => {
      assert.deepEqual(await sweep(env, route, role), []);
    });
  }
});
