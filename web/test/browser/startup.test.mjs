import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, settled } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const waitFor = async (check, what, ms = 15_000) => {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
};

test('the boot lines go to the shell before and after the token copies are reconciled, then the session is synced', async () => {
  const { page, bridge, context, problems } = await openPage(env, { role: 3, bridge: true });
  const syncsBefore = env.fake.requests('POST', '/api/v1/auth/sync').length;
  await page.goto(`${env.site.url}/app/`);
  await waitFor(() => bridge.callsOf('boot_report').length >= 2, 'two boot lines');
  const lines = bridge.callsOf('boot_report').map((c) => c.args.line);
  assert.equal(lines.length, 2);
  // only localStorage held the token; the reconcile writes the cookie copy
  assert.match(lines[0], /^app-boot:pre-sync onLine=true ls=1 ck=0 persist=1 expiry=\d{4}-\d\d-\d\dT[\d:.]+Z href=\/app\/$/);
  assert.match(lines[1], /^app-boot:post-sync onLine=true ls=1 ck=1 persist=1 expiry=\S+ href=\/app\/$/);
  await waitFor(() => env.fake.requests('POST', '/api/v1/auth/sync').length > syncsBefore, 'the session sync');
  const sync = env.fake.requests('POST', '/api/v1/auth/sync').at(-1);
  assert.equal(sync.headers['x-client-type'], 'desktop');
  assert.deepEqual(problems, []);
  await context.close();
});

test('signed out, the boot lines still go out and no session sync is made', async () => {
  const { page, bridge, context } = await openPage(env, { bridge: true });
  const syncsBefore = env.fake.requests('POST', '/api/v1/auth/sync').length;
  await page.goto(`${env.site.url}/sign_in/`);
  await waitFor(() => bridge.callsOf('boot_report').length >= 2, 'two boot lines');
  assert.match(bridge.callsOf('boot_report')[0].args.line, /^app-boot:pre-sync onLine=true ls=0 ck=0 persist=\d expiry=none href=\/sign_in\/$/);
  await settled(page);
  assert.equal(env.fake.requests('POST', '/api/v1/auth/sync').length, syncsBefore);
  await context.close();
});

/**
 * An updater whose download the test drives: each `step()` delivers the next event through the
 * page's channel; the install ends after the last one.
 */
function steppedUpdater(events) {
  const waiting = [];
  const done = [];
  let delivered = 0;
  const gates = events.map(() => {
    let open;
    const p = new Promise((r) => (open = r));
    waiting.push(open);
    return p;
  });
  const sent = events.map(() => {
    let mark;
    const p = new Promise((r) => (mark = r));
    done.push(mark);
    return p;
  });
  return {
    /** Lets the next event go; resolves once the page has it. */
    step: () => {
      const i = delivered++;
      waiting[i]();
      return sent[i];
    },
    command: async ({ onEvent }, _state, page) => {
      const id = Number(String(onEvent).split(':')[1]);
      const send = (frame) => page.evaluate(([i, f]) => window.__TAMSKET_STANDIN__.callback(i, f), [id, frame]);
      for (let i = 0; i < events.length; i++) {
        await gates[i];
        await send({ index: i, message: events[i] });
        done[i]();
      }
      await send({ index: events.length, end: true });
      return null;
    },
  };
}

async function offerUpdate(events) {
  const updater = steppedUpdater(events);
  const p = await openPage(env, { role: 3, bridge: { commands: { 'plugin:updater|download_and_install': updater.command } } });
  p.bridge.state.update = { rid: 9, currentVersion: '1.0.10', version: '1.1.0', body: 'Faster start-up' };
  await p.page.goto(`${env.site.url}/app/`);
  // the first check runs 5 s after start
  const dialog = p.page.getByRole('dialog', { name: 'Update Available' });
  await dialog.waitFor({ timeout: 20_000 });
  await p.page.locator('#toast-root').getByText('🎉 New version 1.1.0 is available!').waitFor();
  await dialog.getByText('Faster start-up').waitFor();
  await dialog.getByRole('button', { name: 'Update Now' }).click();
  const percent = async (text) => dialog.getByTestId('update-progress').filter({ hasText: new RegExp(`^${text}%$`) }).waitFor();
  return { ...p, dialog, updater, percent };
}

test('update progress with a content length, then install and restart', async () => {
  const { page, dialog, updater, percent, bridge, context } = await offerUpdate([
    { event: 'Started', data: { contentLength: 200 } },
    { event: 'Progress', data: { chunkLength: 50 } },
    { event: 'Progress', data: { chunkLength: 101 } },
    { event: 'Finished' },
  ]);
  await page.locator('#toast-root').getByText('Downloading update 1.1.0...').waitFor();
  await percent(0);
  assert.equal(await dialog.getByRole('button', { name: 'Update Now' }).count(), 0);
  await updater.step();
  await percent(0);
  await updater.step();
  await percent(25);
  await updater.step();
  await percent(76);
  await updater.step();
  await dialog.getByText('Installing update...').waitFor();
  await page.locator('#toast-root').getByText('Update installed! Restarting application...').waitFor();
  await waitFor(() => bridge.state.restarts === 1, 'the restart');
  await context.close();
});

test('update progress without a content length stays at 0 % until finished', async () => {
  const { updater, percent, bridge, context } = await offerUpdate([
    { event: 'Started', data: {} },
    { event: 'Progress', data: { chunkLength: 4096 } },
    { event: 'Progress', data: { chunkLength: 4096 } },
    { event: 'Finished' },
  ]);
  await updater.step();
  await updater.step();
  await updater.step();
  await percent(0);
  await updater.step();
  await waitFor(() => bridge.state.restarts === 1, 'the restart');
  await context.close();
});

test("the update dialog's text stays visible with any number of toasts", async () => {
  const { page, bridge, context } = await openPage(env, { role: 3, bridge: true });
  bridge.state.update = { rid: 9, currentVersion: '1.0.10', version: '1.1.0', body: 'Faster start-up' };
  bridge.state.installError = 'the package installer failed (exit status 100): E: Unable to correct problems';
  await page.goto(`${env.site.url}/app/`);
  const dialog = page.getByRole('dialog', { name: 'Update Available' });
  await dialog.waitFor({ timeout: 20_000 });
  // each failed try adds two toasts; the stack shows the newest three
  for (let i = 1; i <= 3; i++) {
    await dialog.getByRole('button', { name: 'Update Now' }).click();
    await waitFor(async () => (await page.locator('#toast-root').getByText(/^Failed to install update: /).count()) >= Math.min(i, 2), `failure ${i}`);
    await dialog.getByRole('button', { name: 'Update Now' }).waitFor();
  }
  await waitFor(async () => (await page.locator('#toast-root .toast').count()) === 3, 'a full stack of toasts');
  // the middle of every line of the dialog is the dialog's own, not a toast's
  const covered = await page.evaluate(() => {
    const box = document.querySelector('[role="dialog"][aria-label="Update Available"]');
    const lines = [...box.querySelectorAll('h3, p, pre, button')];
    return lines
      .filter((el) => {
        const r = el.getBoundingClientRect();
        const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !at || !box.contains(at);
      })
      .map((el) => el.textContent);
  });
  assert.deepEqual(covered, []);
  await context.close();
});
