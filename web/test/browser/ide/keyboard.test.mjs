// The IDE by keyboard alone: into the editor from the top, typing, out of it by the hint's keys,
// Run, an answer to the program's prompt and Stop, the keyboard never left on the page itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const program = "n = input('Name? ')\nprint('Hi ' + n)\n";

/** The focused element (run in the page): what it is, and its accessible description's text. */
function focused() {
  const e = document.activeElement;
  if (!e || e === document.body) return { what: 'the page' };
  const described = (e.getAttribute('aria-describedby') ?? '').split(' ').map((id) => document.getElementById(id)?.innerText ?? '').join(' ').trim();
  return {
    what: e.classList.contains('cm-content') ? 'editor' : e.getAttribute('data-testid') === 'ide-console-input' ? 'input' : `${e.tagName.toLowerCase()} ${(e.getAttribute('aria-label') || e.innerText || '').trim()}`,
    described,
  };
}

test('the IDE can be used by keyboard alone', async () => {
  const { page, context, bridge, problems, url } = await openPage(env, {
    bridge: { commands: { check_compiler: () => true, run_code_interactive: () => null, send_process_input: () => null, terminate_process: () => null } },
    storage: { 'ovx-ide-0-71': program },
  });
  await page.goto(url('/virtual_labs/ide/?lang=71'));
  await page.locator('.cm-content').waitFor();
  const code = () => page.locator('.cm-content').innerText();
  const press = async (key, wanted, what) => {
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press(key);
      const f = await page.evaluate(focused);
      if (wanted(f)) return f;
    }
    throw new Error(`${key} never reached ${what}`);
  };

  // from the top into the editor: the skip link first, the editor after the header and languages
  assert.equal((await press('Tab', () => true, 'a first stop')).what, 'a Skip to main content');
  const editor = await press('Tab', (f) => f.what === 'editor', 'the editor');
  assert.equal(editor.described, 'Esc then Tab leaves the editor');
  await page.getByText('Esc then Tab leaves the editor').waitFor();

  // typing, and Tab indenting the line inside it
  await page.keyboard.press('Control+End');
  await page.keyboard.type("print('bye')");
  await page.keyboard.press('Tab');
  assert.match(await code(), /\n +print\('bye'\)/);
  const typed = await code();

  // Escape, then Tab leaves without changing the program
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.notEqual((await page.evaluate(focused)).what, 'editor');
  assert.equal(await code(), typed);

  // back to Run Code past the editor (Escape lets Shift+Tab leave it too), and Run
  await press('Shift+Tab', (f) => f.what === 'editor', 'the editor');
  await page.keyboard.press('Escape');
  await press('Shift+Tab', (f) => f.what === 'button Run Code', 'Run Code');
  await page.keyboard.press('Enter');
  await until(() => bridge.callsOf('run_code_interactive').length > 0, 'the program start');
  const { sessionId, code: ran } = bridge.callsOf('run_code_interactive')[0].args;
  assert.match(ran, /print\('bye'\)/);
  // Run Code is disabled while the program runs: the keyboard is on the console's input
  await page.waitForFunction(() => document.activeElement?.getAttribute('data-testid') === 'ide-console-input');

  // the answer to the program's prompt
  await bridge.emit('process-output', { session_id: sessionId, output_type: 'stdout', data: 'Name? ' });
  await page.getByTestId('ide-console-output').getByText('Name?').waitFor();
  await page.keyboard.type('Ada');
  await page.keyboard.press('Enter');
  await until(() => bridge.callsOf('send_process_input').length > 0, 'the input line');
  assert.deepEqual(bridge.callsOf('send_process_input')[0].args, { sessionId, input: 'Ada' });

  // Stop, and the keyboard back on the input once the button has gone
  await press('Shift+Tab', (f) => f.what === 'button Stop', 'Stop');
  await page.keyboard.press('Enter');
  await page.locator('.console-warning', { hasText: 'Program stopped.' }).waitFor();
  assert.deepEqual(bridge.callsOf('terminate_process').map((c) => c.args), [{ sessionId }]);
  await page.waitForFunction(() => document.activeElement?.getAttribute('data-testid') === 'ide-console-input');
  assert.deepEqual(problems, []);
  await context.close();
});
