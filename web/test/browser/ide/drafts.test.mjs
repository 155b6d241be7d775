// Drafts and projects of the IDE page against the fake platform server: which openings write a
// draft (only typing does), restoring, a draft made before the website changed the project,
// parked drafts, the conflict prompt, "No changes to save", the signed-out draft at sign-in and
// website projects opened by id.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, toastShown } from '../harness.mjs';
import { b64, learner, saveAs, sleep, until } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());


// Every toast of the current page load, also those already gone.
const recordToasts = () => {
  window.__toasts = [];
  new MutationObserver((changes) => {
    for (const c of changes)
      for (const n of c.addedNodes)
        if (n.nodeType === 1) for (const m of [n, ...n.querySelectorAll('.toast-message')]) if (m.matches('.toast-message')) window.__toasts.push(m.textContent);
  }).observe(document, { childList: true, subtree: true });
};

async function session(options = {}) {
  const p = await openPage(env, { role: 3, bridge: { commands: { check_compiler: () => true } }, ...options });
  await p.page.addInitScript(recordToasts);
  const editor = () => p.page.locator('.cm-content').innerText();
  const sql = (query, values = []) => p.bridge.commands['plugin:sql|select']({ db: 'sqlite:duzivev_ide.db', query, values });
  return {
    ...p,
    // a page that may never show code (a missing or refused project)
    visit: (query) => p.page.goto(p.url(`/virtual_labs/ide/${query}`)),
    async open(query) {
      await p.page.goto(p.url(`/virtual_labs/ide/${query}`));
      await p.page.locator('.cm-content').waitFor();
      // the editor mounts empty; the opening fills it
      await until(async () => (await editor()).trim() !== '', 'the opened code');
    },
    editor,
    drafts: () => p.page.evaluate(() => Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('ovx-ide')))),
    toasts: () => p.page.evaluate(() => window.__toasts ?? []),
    rows: () => sql('SELECT local_id, server_id, project_name, code, sync_status, local_rev FROM ide_projects ORDER BY created_at, project_name'),
    setPolicy: (policy) =>
      p.bridge.commands['plugin:sql|execute']({
        db: 'sqlite:duzivev_ide.db',
        query: 'INSERT OR REPLACE INTO ide_settings (user_id, conflict_policy, default_sync) VALUES ($1, $2, $3)',
        values: [learner, policy, 0],
      }),
  };
}

async function typeAtEnd(page, text) {
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

/** Saves the editor as a new project synced with the account; resolves with its row once uploaded. */
async function saveSynced(s, name, code) {
  await saveAs(s.page, name, code);
  let row;
  await until(async () => {
    row = (await s.rows()).find((r) => r.project_name === name);
    return row?.sync_status === 'synced';
  }, `${name} to be synced`);
  return row;
}

/** Another device changes the project on the website; the next page load syncs it in. */
async function changeOnWebsite(s, row, code) {
  env.fake.ide.put(learner, { id: row.server_id, project_name: row.project_name, language_id: 71, source_value: b64(code) });
  await s.open('?lang=71');
  await until(async () => (await s.rows()).find((r) => r.local_id === row.local_id)?.code === code, 'the website version');
}

const draftKey = (row) => `ovx-ide-${learner}-p-${row.local_id}`;

/** A saved project with typing after the save, kept as its draft. */
async function savedWithDraft(s, name, code, typed) {
  await s.open('?lang=71');
  const row = await saveSynced(s, name, code);
  await typeAtEnd(s.page, typed);
  await until(async () => (await s.drafts())[draftKey(row)]?.endsWith(typed), 'the draft');
  return row;
}

const flows = [
  {
    name: 'a fresh editor, New on a template and an opened project write no draft; typing does',
    async run(s) {
      await s.open('?lang=71');
      await sleep(900);
      assert.deepEqual(await s.drafts(), {});
      await s.page.getByRole('button', { name: 'New', exact: true }).click();
      await sleep(900);
      assert.deepEqual(await s.drafts(), {});
      const row = await saveSynced(s, 'Quiet', 'print("quiet")');
      await s.open('?lang=71');
      await s.open(`?lang=71&local=${row.local_id}`);
      await until(async () => /print\("quiet"\)/.test(await s.editor()), 'the project in the editor').catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify([await s.editor(), await s.rows(), await s.drafts(), await s.toasts(), s.page.url()])}`);
      });
      await sleep(900);
      assert.deepEqual(await s.drafts(), {});
      await typeAtEnd(s.page, '\n# more');
      await until(async () => (await s.drafts())[draftKey(row)]?.includes('# more'), 'the draft of the typing');
      assert.ok((await s.drafts())[`${draftKey(row)}.base`], 'the draft names the version it started from');
    },
  },
  {
    name: 'a project opened without typing, then changed on the website: the new version, no copy, no toast',
    async run(s) {
      await s.open('?lang=71');
      const row = await saveSynced(s, 'Plain', 'print("mine")');
      await s.open('?lang=71');
      await s.open(`?lang=71&local=${row.local_id}`);
      await sleep(900);
      await changeOnWebsite(s, row, 'print("website")');
      await s.open(`?lang=71&local=${row.local_id}`);
      await until(async () => /print\("website"\)/.test(await s.editor()), 'the website version in the editor');
      await sleep(900);
      assert.deepEqual(await s.drafts(), {});
      assert.deepEqual((await s.rows()).map((r) => r.project_name), ['Plain']);
      assert.deepEqual(env.fake.ide.projects(learner).map((p) => p.project_name), ['Plain']);
      assert.deepEqual((await s.toasts()).filter((t) => /copy|unsaved/i.test(t)), []);
    },
  },
  {
    name: 'a draft started from the stored version is restored',
    async run(s) {
      const row = await savedWithDraft(s, 'Kept', 'print(1)', '\nprint(2)');
      await s.page.reload();
      await s.page.getByText('Restored your unsaved changes to this project').waitFor();
      assert.match(await s.editor(), /print\(1\)\s*print\(2\)/);
      await s.page.getByTitle('Unsaved changes').waitFor();
    },
  },
  {
    name: 'a draft made before the website changed the project is kept as a copy',
    async run(s) {
      const row = await savedWithDraft(s, 'Plain', 'print("mine")', '\nprint("typed")');
      await changeOnWebsite(s, row, 'print("website")');
      await s.open(`?lang=71&local=${row.local_id}`);
      await s.page.getByText('Your unsaved changes to "Plain" were made before it changed, so they were saved as "Plain copy".').waitFor();
      assert.match(await s.editor(), /print\("website"\)/);
      const copy = (await s.rows()).find((r) => r.project_name === 'Plain copy');
      assert.match(copy?.code ?? '', /print\("mine"\)\s*print\("typed"\)/);
      assert.equal((await s.drafts())[draftKey(row)], undefined);
    },
  },
  {
    name: 'policy "ask": the draft prompt; "Decide later" parks it, the next opening asks again',
    async run(s) {
      const row = await savedWithDraft(s, 'Asked', 'print("mine")', '\nprint("typed")');
      await s.setPolicy('ask');
      await changeOnWebsite(s, row, 'print("website")');
      await s.open(`?lang=71&local=${row.local_id}`);
      const prompt = s.page.getByRole('dialog', { name: '"Asked" changed' });
      await prompt.getByText('You have unsaved changes to this project from earlier, but the project has changed since').waitFor();
      await prompt.getByRole('button', { name: 'Decide later' }).click();
      await s.page.getByText('Your earlier changes to "Asked" are kept. You\'ll be asked again when you next open it.').waitFor();
      const kept = await s.drafts();
      assert.match(JSON.parse(kept[`${draftKey(row)}.pending`]).code, /typed/);
      assert.equal(kept[draftKey(row)], undefined);

      await s.open('?lang=71');
      await s.open(`?lang=71&local=${row.local_id}`);
      await prompt.getByRole('button', { name: 'Discard my changes and use the newer version' }).click();
      await prompt.waitFor({ state: 'detached' });
      assert.deepEqual(await s.drafts(), {});
      assert.deepEqual((await s.rows()).map((r) => r.project_name), ['Asked']);
    },
  },
  {
    name: 'a parked draft of a project that has a newer draft again is saved as a copy at once',
    async run(s) {
      const row = await savedWithDraft(s, 'Twice', 'print("v1")', '\nprint("newer")');
      await s.page.evaluate(([k]) => localStorage.setItem(`${k}.pending`, JSON.stringify({ code: 'print("parked")', base: null })), [draftKey(row)]);
      await s.page.reload();
      await s.page.getByText('Restored your unsaved changes to this project').waitFor();
      await s.page.getByText('Your unsaved changes to "Twice" were made before it changed, so they were saved as "Twice copy".').waitFor();
      assert.match(await s.editor(), /newer/);
      assert.equal((await s.rows()).find((r) => r.project_name === 'Twice copy')?.code, 'print("parked")');
      assert.equal((await s.drafts())[`${draftKey(row)}.pending`], undefined);
    },
  },
  {
    name: 'saving without changes: "No changes to save" and no write',
    async run(s) {
      await s.open('?lang=71');
      const row = await saveSynced(s, 'Same', 'print("same")');
      await s.open(`?lang=71&local=${row.local_id}`);
      await until(async () => (await s.page.getByTestId('ide-project-name').innerText()) === 'Same.py', 'the project to open');
      await s.page.keyboard.press('Control+S');
      await s.page.getByText('No changes to save').waitFor();
      assert.equal((await s.rows())[0].local_rev, row.local_rev);
    },
  },
  {
    name: 'a draft typed while signed out moves to the user at sign-in',
    options: { storage: { 'ovx-ide-0-71': 'print("before signing in")\n' } },
    async run(s) {
      await s.open('?lang=71');
      assert.match(await s.editor(), /before signing in/);
      assert.deepEqual(await s.drafts(), { [`ovx-ide-${learner}-71`]: 'print("before signing in")\n' });
    },
  },
  {
    name: 'a website project by id: shown without a draft; missing, signed out and refused ones',
    async run(s) {
      env.fake.ide.put(learner, { id: 'web-7', project_name: 'Seen', language_id: 71, source_value: b64('print("seen")') });
      await s.open('?lang=71&id=web-7');
      await until(async () => /print\("seen"\)/.test(await s.editor()), 'the website code');
      assert.equal(await s.page.getByTestId('ide-project-name').innerText(), 'Seen.py');
      await typeAtEnd(s.page, '\n# look');
      await sleep(900);
      assert.deepEqual(await s.drafts(), {}, 'no autosave while viewing');

      await s.visit('?lang=71&id=gone-1');
      await toastShown(s.page, 'This project no longer exists.');

      const out = await session({ role: undefined });
      await out.visit('?lang=71&id=web-7');
      await toastShown(out.page, 'Sign in to open this project.');
      await out.context.close();

      const refused = await session({ role: undefined, token: 'not-a-valid-token', storage: { 'ovx-ide-0-71': 'print(0)' } });
      await refused.visit('?lang=71&id=web-7');
      await toastShown(refused.page, 'Sign in to open this project.');
      await refused.context.close();
    },
  },
];

for (const flow of flows) {
  test(flow.name, async () => {
    env.fake.ide.clear();
    const s = await session(flow.options);
    try {
      await flow.run(s);
      // refused and missing projects are logged by the browser
      assert.deepEqual(s.problems.filter((p) => !/401|404|Unauthorized/.test(p)), []);
    } finally {
      await s.context.close();
    }
  });
}
