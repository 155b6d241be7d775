// The IDE page with the bridge stand-in: runs, input, stopping, the install dialog, TypeScript.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

/** Native commands of a machine whose toolchains are `ready` (a Set of native keys). */
function toolchains(ready) {
  return {
    check_compiler: ({ language }) => ready.has(language),
    get_compiler_path: ({ language }) => (ready.has(language) ? `/data/bundled-compilers/${language}/bin/run` : null),
    install_compiler: () => null,
    run_code_interactive: () => null,
    send_process_input: () => null,
    terminate_process: () => null,
  };
}

async function openIde(query, { ready = new Set(['python', 'c', 'javascript']), storage = {}, commands = {} } = {}) {
  const p = await openPage(env, { bridge: { commands: { ...toolchains(ready), ...commands } }, storage });
  await p.page.goto(p.url(`/virtual_labs/ide/${query}`));
  await p.page.locator('.cm-content').waitFor();
  return p;
}

const consoleText = (page) => page.getByTestId('ide-console-output').innerText();
const waitCall = async (bridge, cmd, n = 1, seconds = 10) => {
  for (let i = 0; i < seconds * 20; i++) {
    if (bridge.callsOf(cmd).length >= n) return bridge.callsOf(cmd)[n - 1].args;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${cmd} was not called ${n} time(s)`);
};
const output = (bridge, session_id, output_type, data) => bridge.emit('process-output', { session_id, output_type, data });

test('without a language the page goes home; with id 3 it shows C++', async () => {
  const p = await openPage(env, { bridge: true });
  await p.page.goto(p.url('/virtual_labs/ide/'));
  await p.page.waitForURL((u) => u.pathname === '/sign_in/', { timeout: 15_000 });
  await p.page.goto(p.url('/virtual_labs/ide/?lang=3'));
  await p.page.locator('.cm-content').waitFor();
  // the editor is drawn before the page has read its address
  await p.page.getByRole('button', { name: 'C++', exact: true, pressed: true }).waitFor();
  assert.equal(await p.page.getByRole('button', { name: 'C++', exact: true }).getAttribute('aria-pressed'), 'true');
  assert.equal(await p.page.getByTestId('ide-project-name').innerText(), 'Untitled.cpp');
  assert.match(await p.page.locator('.cm-content').innerText(), /Hello Everyone/);
  // every language icon is in the export and drawn
  const icons = p.page.getByRole('navigation', { name: 'Languages' }).locator('img');
  await p.page.waitForFunction(() => [...document.querySelectorAll('nav[aria-label=Languages] img')].every((i) => i.complete));
  const widths = await icons.evaluateAll((imgs) => imgs.map((i) => [i.getAttribute('src'), i.naturalWidth]));
  assert.equal(widths.length, 8);
  assert.deepEqual(widths.filter(([, w]) => !(w > 0)), []);
  assert.deepEqual(p.problems, []);
  await p.context.close();
});

test('a Python run: its own session output, input lines, the exit line, and an old session ignored', async () => {
  const { page, bridge, context, problems } = await openIde('?lang=71', {
    storage: { 'ovx-ide-0-71': "n = input('Name? ')\nprint('Hi ' + n)\n" },
  });
  await page.getByRole('button', { name: 'Run Code' }).click();
  const run = await waitCall(bridge, 'run_code_interactive');
  assert.equal(run.language, 'python');
  assert.equal(run.code, "n = input('Name? ')\nprint('Hi ' + n)\n");
  assert.match(run.sessionId, /^process_\d+_[0-9a-z]{1,9}$/);
  assert.equal(await page.getByRole('button', { name: 'Run Code' }).isDisabled(), true);
  await page.getByText('Starting PYTHON program execution...').waitFor();
  await output(bridge, run.sessionId, 'stdout', 'Name? ');
  await output(bridge, 'process_1_old', 'stdout', 'ghost output');
  await page.getByTestId('ide-console-output').getByText('Name?').waitFor();
  assert.equal(await page.getByTestId('ide-console-input').getAttribute('placeholder'), 'Waiting for input (Process: Python)...');
  await page.getByTestId('ide-console-input').fill('Ada');
  await page.getByTestId('ide-console-input').press('Enter');
  assert.deepEqual(await waitCall(bridge, 'send_process_input'), { sessionId: run.sessionId, input: 'Ada' });
  await output(bridge, run.sessionId, 'stdout', 'Hi Ada\n');
  await output(bridge, 'process_1_old', 'exit', 'Process exited with code: 0\n');
  await output(bridge, run.sessionId, 'exit', 'Process exited with code: 1\n');
  await page.locator('.console-success', { hasText: 'Process exited with code: 1' }).waitFor();
  const text = await consoleText(page);
  assert.doesNotMatch(text, /ghost/);
  assert.match(text, /Name\?[\s\S]*Ada[\s\S]*Hi Ada[\s\S]*Process exited with code: 1/);
  assert.equal((text.match(/Process exited/g) ?? []).length, 1);
  assert.equal(await page.getByRole('button', { name: 'Run Code' }).isDisabled(), false);
  assert.equal(await page.getByTestId('ide-console-input').getAttribute('placeholder'), 'Enter command...');
  await page.getByTestId('ide-console-input').fill('ls');
  await page.getByTestId('ide-console-input').press('Enter');
  await page.getByText('Command received: ls').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('stop ends the session; a second run ends the first program first', async () => {
  const { page, bridge, context } = await openIde('?lang=71');
  await page.getByRole('button', { name: 'Run Code' }).click();
  const first = await waitCall(bridge, 'run_code_interactive');
  await page.getByRole('button', { name: 'Stop' }).click();
  assert.deepEqual(await waitCall(bridge, 'terminate_process'), { sessionId: first.sessionId });
  await page.getByText('Program stopped.').waitFor();
  await output(bridge, first.sessionId, 'stdout', 'late output');
  await page.getByRole('button', { name: 'Run Code' }).click();
  const second = await waitCall(bridge, 'run_code_interactive', 2);
  await page.keyboard.press('Control+Enter');
  const third = await waitCall(bridge, 'run_code_interactive', 3);
  assert.deepEqual(await waitCall(bridge, 'terminate_process', 2), { sessionId: second.sessionId });
  await output(bridge, second.sessionId, 'stdout', 'from the second');
  await output(bridge, third.sessionId, 'stdout', 'from the third\n');
  await page.getByText('from the third').waitFor();
  assert.doesNotMatch(await consoleText(page), /late output|from the second/);
  await context.close();
});

test('a rejected start shows its error and ends the run', async () => {
  const { page, bridge, context } = await openIde('?lang=1', {
    commands: {
      run_code_interactive: () => {
        throw 'Compilation failed: main.c:1: error';
      },
    },
  });
  await page.getByRole('button', { name: 'Run Code' }).click();
  await page.getByText('Error: Compilation failed: main.c:1: error').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Run Code' }).isDisabled(), false);
  assert.equal(bridge.callsOf('run_code_interactive')[0].args.language, 'c');
  await context.close();
});

test('install flow: offer, progress from both events, completion, then the run', async () => {
  const ready = new Set();
  const { page, bridge, context, problems } = await openIde('?lang=68', { ready });
  await page.getByRole('button', { name: 'Run Code' }).click();
  const dialog = page.getByRole('dialog', { name: 'Compiler setup' });
  await dialog.getByText('Enable Duzivev Coding').waitFor();
  assert.match(await dialog.innerText(), /Setup PHP compiler for offline development[\s\S]*One-Time Setup Required[\s\S]*~80 MB[\s\S]*2-4 min/);
  await dialog.getByText('⚠️ Compiler not found - Starting auto-installation...').waitFor();
  await dialog.getByRole('button', { name: /Download & Install/ }).click();
  assert.deepEqual(await waitCall(bridge, 'install_compiler'), { language: 'php' });
  await dialog.getByText('Starting download...').waitFor();
  bridge.emit('compiler_download_progress', { stage: 'downloading', message: 'Downloading php.tar.gz', progress: 40, currentCompiler: 'php' });
  await dialog.getByText('📥 Downloading').waitFor();
  await dialog.getByText('40% complete').waitFor();
  assert.match(await dialog.innerText(), /Receiving updates from installer\.\.\.[\s\S]*Downloading files\.\.\./);
  bridge.emit('compiler-download-progress', 'tar: extracting bin/php');
  bridge.emit('compiler_download_progress', { stage: 'extracting', message: 'Extracting', progress: 250, currentCompiler: 'php' });
  await dialog.getByText('100% complete').waitFor();
  await dialog.getByText(/tar: extracting bin\/php/).waitFor();
  assert.match(await dialog.getByTestId('install-logs').innerText(), /📊 40% - Downloading php\.tar\.gz/);
  ready.add('php');
  bridge.emit('compiler_download_progress', { stage: 'complete', message: 'Installed', progress: 100, currentCompiler: 'php' });
  await dialog.getByText('🎉 Setup Complete!').waitFor();
  await dialog.getByText('PHP compiler is ready. You can now code offline!').waitFor();
  const run = await waitCall(bridge, 'run_code_interactive');
  assert.equal(run.language, 'php');
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('install failure: the failed panel, the corrupted-files hint and a retry', async () => {
  let attempts = 0;
  const { page, bridge, context } = await openIde('?lang=4', {
    ready: new Set(),
    commands: {
      install_compiler: () => {
        attempts++;
        throw 'Failed to install compiler: HTTP 416 for the archive';
      },
    },
  });
  await page.getByRole('button', { name: 'Run Code' }).click();
  const dialog = page.getByRole('dialog', { name: 'Compiler setup' });
  await dialog.getByRole('button', { name: /Download & Install/ }).click();
  await dialog.getByText('Installation Failed').waitFor();
  assert.match(await dialog.innerText(), /Failed to install compiler: HTTP 416[\s\S]*Common fixes[\s\S]*Corrupted files detected and removed\. Click "Retry Installation" to download fresh files\./);
  await dialog.getByRole('button', { name: 'Retry Installation' }).click();
  await dialog.getByText('🔄 Starting installation...', { exact: false }).waitFor();
  await waitCall(bridge, 'install_compiler', 2);
  assert.equal(attempts, 2);
  await dialog.getByTestId('install-failed').getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'detached' });
  await context.close();
});

test('TypeScript: type errors stop the run; a correct program runs as JavaScript with source maps', async () => {
  const { page, bridge, context, problems } = await openIde('?lang=74', {
    storage: { 'ovx-ide-0-74': 'const n: number = "one";\nconsole.log(n);\n' },
  });
  await page.getByRole('button', { name: 'Run Code' }).click();
  await page.getByText('Found 1 error. The program was not run.').waitFor({ timeout: 60_000 });
  const text = await consoleText(page);
  assert.match(text, /Checking types\.\.\./);
  assert.match(text, /main\.ts\(1,7\): error TS2322: Type 'string' is not assignable to type 'number'\./);
  assert.equal(bridge.callsOf('run_code_interactive').length, 0);

  await page.evaluate(() => localStorage.setItem('ovx-ide-0-74', 'const n: number = 1;\nconsole.log(n + 1);\n'));
  await page.reload();
  await page.locator('.cm-content').waitFor();
  await page.getByRole('button', { name: 'Run Code' }).click();
  const run = await waitCall(bridge, 'run_code_interactive', 1, 90).catch(async (e) => {
    throw new Error(`${e.message}; console: ${await consoleText(page)}`);
  });
  assert.equal(run.language, 'javascript');
  assert.equal(run.sourceMaps, true);
  assert.match(run.code, /console\.log\(n \+ 1\)/);
  assert.match(run.code, /sourceMappingURL=data:application\/json;base64,/);
  await page.getByText('Starting TYPESCRIPT program execution...').waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
