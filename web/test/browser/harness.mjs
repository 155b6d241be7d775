// Shared set-up of the browser tests: Debian's chromium, the test export behind the static
// server, the fake platform server on a port of its own (the static server points the export's
// settings at it), the bridge (the native commands run in the program's harness, one per page).
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../static-server.mjs';
import { startFakeServer, mintToken } from '../fake-server/server.mjs';
import { installBridge, closeHarnesses } from '../bridge/stand-in.mjs';
import { userByRole, users } from '../fake-server/fixtures.mjs';
import { settingsText, testSettings } from '../../scripts/export-settings.mjs';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const exportDir = path.join(web, 'out-test');

export function testBuild() {
  const file = path.join(web, 'out-test.json');
  if (!fs.existsSync(file) || !fs.existsSync(path.join(exportDir, 'index.html'))) {
    throw new Error('no test export: run `npm run build:test` first');
  }
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

/** `fakeMedia`: a fake camera and microphone, granted without asking. */
export async function launchBrowser({ fakeMedia = false } = {}) {
  const media = fakeMedia ? ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] : [];
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-dev-shm-usage', ...media],
  });
}

/**
 * Starts everything one test file needs; `close()` stops it all. The fake server listens on a
 * port chosen now and kept until then, so runs beside each other never share one; the export's
 * pages are served pointing at it. `browser`: one already running to use (and leave running), for
 * a second fake server beside a first in one file.
 */
export async function startEnvironment({ fakeMedia = false, browser: shared } = {}) {
  const { port: built } = testBuild();
  const fake = await startFakeServer({ port: 0 });
  const port = Number(new URL(fake.origin).port);
  const settings = { from: settingsText(testSettings(built)), to: settingsText(testSettings(port)) };
  const site = await startStaticServer({ root: exportDir, settings });
  const browser = shared ?? (await launchBrowser({ fakeMedia }));
  return {
    fake,
    site,
    browser,
    async close() {
      if (!shared) await browser.close();
      await closeHarnesses();
      await site.close();
      await fake.close();
    },
  };
}

/**
 * A fresh page with its own storage. `problems` gathers console errors, page errors and policy
 * violations. `role` signs in a fixture user by seeding the stored token; `bridge` gives the
 * page the shell's bridge (true, or the options of installBridge): the program's commands run
 * in a harness of its own, started on the first call and ended with the context; `timezoneId` sets the
 * page's time zone.
 */
export async function openPage(env, { role, token, bridge = false, storage = {}, timezoneId } = {}) {
  const context = await env.browser.newContext({ viewport: { width: 1400, height: 900 }, ...(timezoneId ? { timezoneId } : {}) });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  const flying = new Set();
  page.on('request', (r) => flying.add(r));
  page.on('requestfinished', (r) => flying.delete(r));
  page.on('requestfailed', (r) => flying.delete(r));
  inFlight.set(page, flying);
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
    // A toast leaves after seconds of real time, which a busy machine may spend before the test
    // looks; every toast message the page shows is kept for `toastShown`.
    if (window.top !== window) return;
    const shown = [];
    Object.defineProperty(window, '__toastsShown', { value: shown });
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) {
          if (!(n instanceof Element)) continue;
          for (const m of n.matches('.toast-message') ? [n] : n.querySelectorAll('.toast-message')) shown.push(m.textContent);
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
  let claims = null;
  if (role !== undefined) {
    const { password, issued_certificates, ...c } = userByRole(role);
    claims = c;
    token = mintToken(c);
  }
  const seeded = {};
  if (claims && !storage.noUserData) {
    // As the store leaves it after a sign-in.
    seeded['persist:root'] = JSON.stringify({
      userData: JSON.stringify(claims),
      _persist: JSON.stringify({ version: -1, rehydrated: true }),
    });
  }
  for (const [k, v] of Object.entries(storage)) if (k !== 'noUserData') seeded[k] = v;
  if (token) {
    seeded.token = token;
    seeded.token_expiry = new Date(Date.now() + 3600_000).toISOString();
  }
  if (Object.keys(seeded).length) {
    await page.addInitScript((entries) => {
      // the top page seeds its origin; a sandboxed frame or a blank page has no storage to seed
      if (window.top !== window || location.origin === 'null') return;
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, seeded);
  }
  const stand = bridge ? await installBridge(page, bridge === true ? {} : bridge) : null;
  return { context, page, problems, bridge: stand, claims, token, url: (p) => `${env.site.url}${p}` };
}

/**
 * Stops the page's clock `ahead` ms past the page's own time. On a busy machine the page's time
 * can pass that point before the call reaches it (the clock refuses to go back), so the time is
 * read again and the call made again. Answers the time the clock stands at.
 */
export async function pauseClock(page, ahead = 1_000) {
  for (let attempt = 1; ; attempt++) {
    const at = (await page.evaluate(() => Date.now())) + ahead;
    try {
      await page.clock.pauseAt(at);
      return at;
    } catch (e) {
      if (attempt >= 5 || !String(e).includes('to the past')) throw e;
    }
  }
}

/**
 * On a paused page clock: moves it on `step` ms at a time until `check()` holds (what a dialog
 * or menu waits for before it shows or goes: its transition, a short timer).
 */
export async function runClockUntil(page, check, what, step = 50) {
  await until(async () => {
    if (await check()) return true;
    await page.clock.runFor(step);
    return false;
  }, what);
}

const inFlight = new WeakMap();

/**
 * For checks that something did not happen: waits until none of the page's requests is in flight
 * and two frames have been painted since with none started, so what the last answers set off
 * has gone out.
 */
export async function settled(page) {
  const flying = inFlight.get(page);
  for (;;) {
    await until(() => flying.size === 0, 'the page to finish its requests');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    if (flying.size === 0) return;
  }
}

/** openPage, then goes to `path` and waits until the address is there. */
export async function visit(env, options, path) {
  const p = await openPage(env, options);
  await p.page.goto(p.url(path));
  await p.page.waitForURL((u) => u.pathname === path, { timeout: 15_000 });
  return p;
}

const cutOff = new WeakMap();

/** Cuts the page off the platform's server while the export itself stays reachable, as inside the shell. */
export async function cutOffServer(env, context) {
  const handler = async (route) => {
    const r = await fetch(route.request().url());
    await route.fulfill({ status: r.status, headers: Object.fromEntries(r.headers), body: Buffer.from(await r.arrayBuffer()) });
  };
  await context.route(`${env.site.url}/**`, handler);
  cutOff.set(context, handler);
  await context.setOffline(true);
}

/**
 * Ends `cutOffServer`. A page loaded while cut off came through the test, which chromium takes
 * for one outside the loopback address space: its calls to the fake server stay refused. A page
 * loaded after this call comes from the static server again and reaches it.
 */
export async function goOnline(env, context) {
  const handler = cutOff.get(context);
  cutOff.delete(context);
  // the export first, so no page loaded once online comes through the test
  if (handler) await context.unroute(`${env.site.url}/**`, handler);
  await context.setOffline(false);
}

/** Waits until `check()` (it may be async) holds, as long as a loaded machine needs. */
/** Waits until the page has shown a toast with exactly `text`, even one that has gone since. */
export async function toastShown(page, text, ms = 30_000) {
  await until(() => page.evaluate((t) => window.__toastsShown?.includes(t) ?? false, text), `the toast "${text}"`, ms);
}

/** Every toast message the page has shown so far, in order (kept past the toasts' own leaving). */
export const toastsShown = (page) => page.evaluate(() => [...(window.__toastsShown ?? [])]);

export async function until(check, what, ms = 20_000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/**
 * Crashes the page's renderer, as the system ending its process would; resolves once the page
 * knows it has crashed. Chromium refuses while a navigation of the page is pending.
 */
export async function crashPage(page) {
  const crashed = new Promise((resolve) => page.once('crash', () => resolve(null)));
  const session = await page.context().newCDPSession(page);
  // answered only by a refusal: the renderer that would answer is gone
  const refused = session.send('Page.crash').then(() => null, (e) => e);
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(() => resolve(new Error('no crash after 20 s')), 20_000)));
  const failed = await Promise.race([crashed, refused.then((e) => e ?? crashed), late]);
  clearTimeout(timer);
  if (failed) throw new Error(`the page could not be crashed: ${failed.message}`);
}

/** Whether a call failed because the page's renderer had crashed, not for anything it was doing. */
const crashError = (e) => /\b(Page|Target) crashed\b/.test(String(e?.message ?? ''));

/**
 * One page kept for many visits that outlives its renderer. `open()` answers a page as openPage
 * does (`page`, `context`, `problems`), signed in and ready for a visit; `visit(route, fn)`
 * answers `fn(opened)`. When the renderer crashes on the way, the page and its context are closed,
 * `open()` gives a new one, `onCrash(route, console)` hears of it and the visit is made once more;
 * a visit that crashes twice fails with "the page crashed on {route}" and that page's console.
 * A visit that fails any other way fails as it did, and is never made again.
 */
export async function keepPage(open, { onCrash = (route) => console.warn(`the page crashed on ${route}; the visit is made again in a new page`) } = {}) {
  let opened;
  let crashed = true;
  const reopen = async () => {
    await opened?.context.close().catch(() => {});
    const next = await open();
    next.page.once('crash', () => {
      if (opened === next) crashed = true;
    });
    opened = next;
    crashed = false;
  };
  await reopen();
  return {
    get opened() {
      return opened;
    },
    async visit(route, fn) {
      // a page that crashed after its last visit (or could not be opened again) goes first
      if (crashed) await reopen();
      for (let attempt = 1; ; attempt++) {
        let result;
        let error;
        try {
          result = await fn(opened);
        } catch (e) {
          error = e;
        }
        if (!crashed && !crashError(error)) {
          if (error) throw error;
          return result;
        }
        crashed = true;
        const lines = [...opened.problems];
        if (attempt > 1) {
          throw new Error(`the page crashed on ${route}\n${lines.length ? lines.map((l) => `  ${l}`).join('\n') : '  (nothing in its console)'}`);
        }
        onCrash(route, lines);
        await reopen();
      }
    },
    close: () => opened?.context.close(),
  };
}

/** Puts the sign-in of the fixture user `userId` in the page's storage, as a sign-in on this computer leaves it. */
export async function signInAs(page, userId) {
  const { password, issued_certificates, ...claims } = users.find((u) => u.user_id === userId);
  await page.evaluate(
    ([token, user]) => {
      localStorage.setItem('token', token);
      localStorage.setItem('token_expiry', new Date(Date.now() + 3_600_000).toISOString());
      localStorage.setItem('persist:root', JSON.stringify({ userData: JSON.stringify(user), _persist: JSON.stringify({ version: -1, rehydrated: true }) }));
    },
    [mintToken(claims), claims],
  );
}
