// The console under program output from the bridge stand-in: chunks that end inside lines, and
// a program that never stops printing (the page keeps answering, Stop works, memory is bounded).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, until } from '../harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

async function startRun(commands = {}) {
  const p = await openPage(env, {
    bridge: {
      commands: {
        check_compiler: () => true,
        run_code_interactive: () => null,
        send_process_input: () => null,
        terminate_process: () => null,
        ...commands,
      },
    },
    storage: { 'ovx-ide-0-71': 'while True:\n    print("x" * 60)\n' },
  });
  await p.page.goto(p.url('/virtual_labs/ide/?lang=71'));
  await p.page.locator('.cm-content').waitFor();
  await p.page.getByRole('button', { name: 'Run Code' }).click();
  await p.page.getByText('Starting PYTHON program execution...').waitFor();
  await until(() => p.bridge.callsOf('run_code_interactive').length > 0, 'the program start');
  return { ...p, sessionId: p.bridge.callsOf('run_code_interactive')[0].args.sessionId };
}

test('10,000 printed lines in chunks that end inside lines give 10,000 rows', async () => {
  const { page, context, sessionId, problems } = await startRun();
  await page.evaluate((sid) => {
    let text = '';
    for (let i = 0; i < 10_000; i++) text += `line ${i}\n`;
    // uneven chunk sizes, as pipe reads give them
    for (let at = 0, n = 1; at < text.length; at += n, n = (n * 7 + 13) % 997 + 1) {
      window.__TAMSKET_STANDIN__.emit('process-output', { session_id: sid, output_type: 'stdout', data: text.slice(at, at + n) });
    }
    window.__TAMSKET_STANDIN__.emit('process-output', { session_id: sid, output_type: 'exit', data: 'Process exited with code: 0\n' });
  }, sessionId);
  await page.locator('.console-success', { hasText: 'Process exited with code: 0' }).waitFor();
  const rows = await page.locator('.console-line.console-output').evaluateAll((els) => els.map((e) => e.textContent));
  assert.equal(rows.length, 10_000);
  const wrong = rows.findIndex((r, i) => r !== `line ${i}`);
  assert.equal(wrong, -1, `row ${wrong} reads ${JSON.stringify(rows[wrong])}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('Run shows its starting line at once; the first chunk of a run is drawn without waiting for the batch, what follows waits for it', async () => {
  const { page, context, bridge, problems, url } = await openPage(env, {
    bridge: { commands: { check_compiler: () => true, run_code_interactive: () => null, terminate_process: () => null } },
    storage: { 'ovx-ide-0-71': 'print("hello")\n' },
  });
  const t0 = Date.now();
  await page.clock.install({ time: t0 });
  await page.goto(url('/virtual_labs/ide/?lang=71'));
  await page.locator('.cm-content').waitFor();
  await page.clock.pauseAt(t0 + 60_000);
  await page.getByRole('button', { name: 'Run Code' }).click();
  // no time has passed on the page: the line and the start came without waiting for a batch
  await page.locator('.console-success', { hasText: 'Starting PYTHON program execution...' }).waitFor();
  await until(() => bridge.callsOf('run_code_interactive').length > 0, 'the program start');
  const sessionId = bridge.callsOf('run_code_interactive')[0].args.sessionId;
  const emit = (data) =>
    page.evaluate(
      ([sid, text]) => {
        window.__TAMSKET_STANDIN__.emit('process-output', { session_id: sid, output_type: 'stdout', data: text });
        return [...document.querySelectorAll('.console-output')].map((e) => e.textContent);
      },
      [sessionId, data],
    );
  assert.deepEqual(await emit('hello\n'), ['hello'], 'the first output is drawn on arrival');
  assert.deepEqual(await emit('again\n'), ['hello'], 'later output is drawn with its batch');
  await page.clock.runFor(16);
  await page.locator('.console-output', { hasText: 'again' }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test('a program that never stops printing: the page keeps answering, Stop works, rows stay bounded', async () => {
  let stopped = false;
  const { page, context, sessionId, problems, bridge } = await startRun({
    terminate_process: async (_args, _state, pg) => {
      stopped = true;
      await pg.evaluate(() => (window.__flood = false));
      return null;
    },
  });
  const cdp = await context.newCDPSession(page);
  const heapBefore = (await cdp.send('Runtime.getHeapUsage')).usedSize;
  await page.evaluate((sid) => {
    // Frames the page paints while the flood runs: none, were it held by the output.
    window.__frames = 0;
    const frame = () => {
      if (!window.__flood) return;
      window.__frames += 1;
      requestAnimationFrame(frame);
    };
    // Output as fast as the page takes it, in 8 KiB pieces that cut lines anywhere.
    window.__flood = true;
    window.__printed = 0;
    let pending = '';
    const tick = () => {
      if (!window.__flood) return;
      const start = performance.now();
      while (performance.now() - start < 8) {
        while (pending.length < 8192) pending += `${'x'.repeat(60)} ${window.__printed++}\n`;
        window.__TAMSKET_STANDIN__.emit('process-output', { session_id: sid, output_type: 'stdout', data: pending.slice(0, 8192) });
        pending = pending.slice(8192);
      }
      setTimeout(tick, 0);
    };
    tick();
    requestAnimationFrame(frame);
  }, sessionId);
  // more than the console keeps, so rows are dropped; the page paints and answers meanwhile
  await page.waitForFunction(() => window.__printed > 40_000 && window.__frames >= 20, null, { timeout: 60_000, polling: 100 });
  const frames = await page.evaluate(() => window.__frames);
  assert.equal(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(window.__flood)))), true, 'a page script answers during the flood');
  await page.waitForFunction((n) => window.__frames > n, frames, { timeout: 60_000, polling: 100 });
  const rows = await page.evaluate(() => document.querySelectorAll('.console-line').length);
  assert.ok(rows <= 20_000, `${rows} rows kept`);
  await page.getByTestId('ide-console-dropped').waitFor();
  assert.match(await page.getByTestId('ide-console-dropped').innerText(), /^… \d+ lines dropped$/);

  await page.getByRole('button', { name: 'Stop' }).click();
  await until(() => stopped, 'terminate_process');
  assert.deepEqual(bridge.callsOf('terminate_process')[0].args, { sessionId });
  await page.getByText('Program stopped.').waitFor();

  await cdp.send('HeapProfiler.collectGarbage');
  const heapAfter = (await cdp.send('Runtime.getHeapUsage')).usedSize;
  assert.ok(heapAfter - heapBefore < 150 * 1024 * 1024, `the heap grew by ${Math.round((heapAfter - heapBefore) / 1048576)} MiB`);
  // Rows are whole lines: output continued its row until the line break.
  const whole = await page.locator('.console-line.console-output').evaluateAll((els) => els.slice(-200, -1).map((e) => e.textContent));
  assert.deepEqual(whole.filter((r) => !/^x{60} \d+$/.test(r)), []);
  assert.deepEqual(problems, []);
  await context.close();
});
