"""Benchmark: time from pressing "Run Code" on the IDE page of the real program to the first output
line of a Python hello world, against starting the same program from a shell and reading its first
line (ratio; goal <= 1.2x). Page run and shell run take turns, so both see the same machine load.

Beside it, the parts of the road measured straight on the bridge from the same page: one
`check_compiler` round trip, and `run_code_interactive` to its first "process-output" event; what
is left of the page's figure is the page's own work (two checks, the console's batch, drawing).

Needs the automation build (tests/e2e/run.sh, or bench/run.sh, which points TAMSKET_E2E_BUILD at
build/bench-run); run under a display:

    xvfb-run -a dbus-run-session -- python3 bench/ide/run_to_output.py [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import ROOT, WEB_PROGRAM, Context, wait_until  # noqa: E402
from webapp import wait_for_route  # noqa: E402

GOAL = 1.2
PROGRAM = "print('hello')\n"
# Rows already in the console are marked first, so only this run's "hello" ends the timing.
PRESS = ("const done = arguments[arguments.length - 1];"
         "const out = document.querySelector('[data-testid=ide-console-output]');"
         "out.querySelectorAll('.console-line').forEach(l => { l.dataset.old = '1'; });"
         "let t0 = 0;"
         "const seen = () => [...out.querySelectorAll('.console-output:not([data-old])')]"
         "  .some(l => l.textContent.includes('hello'));"
         "const obs = new MutationObserver(() => { if (seen()) { obs.disconnect(); done(performance.now() - t0); } });"
         "obs.observe(out, {childList: true, subtree: true, characterData: true});"
         "t0 = performance.now(); document.querySelector('[data-testid=ide-run]').click();")

# The same native calls without the page: [check round trip, run call to its first output event].
BARE = """
const [code, done] = [arguments[0], arguments[arguments.length - 1]];
const b = window.__TAMSKET_INTERNALS__;
const sessionId = 'bench_' + Math.random().toString(36).slice(2);
let t1 = 0, handler = 0, eventId = 0;
const finish = (v) => {
  b.unregisterCallback(handler);
  b.invoke('plugin:event|unlisten', {event: 'process-output', eventId}).catch(() => {});
  done(v);
};
let first = 0;
// Timed to the first output; finished at the exit, so nothing of this run reaches the next one.
handler = b.transformCallback((e) => {
  if (e.payload.session_id !== sessionId) return;
  if (e.payload.output_type === 'stdout' && !first) first = performance.now() - t1;
  if (e.payload.output_type === 'exit') finish([check, first]);
});
let check = 0;
b.invoke('plugin:event|listen', {event: 'process-output', target: {kind: 'Any'}, handler}).then(async (id) => {
  eventId = id;
  const t0 = performance.now();
  await b.invoke('check_compiler', {language: 'python'});
  check = performance.now() - t0;
  t1 = performance.now();
  b.invoke('run_code_interactive', {language: 'python', code, sessionId, sourceMaps: false}).catch((e) => done(String(e)));
});
"""

# One Run pressed again, with timestamps along its road (ms after the click): the Run button
# disabled (the first check answered and the button redrawn), the first "stdout" event reaching
# the page (a listener of this script's own, beside the page's), the "hello" row in the console
# and the next frame after it.
TRACE = """
const done = arguments[arguments.length - 1];
const b = window.__TAMSKET_INTERNALS__;
const out = document.querySelector('[data-testid=ide-console-output]');
const button = document.querySelector('[data-testid=ide-run]');
out.querySelectorAll('.console-line').forEach(l => { l.dataset.old = '1'; });
const t = {};
let t0 = 0, handler = 0, eventId = 0, over = false;
const at = () => performance.now() - t0;
const finish = () => {
  if (over) return;
  over = true;
  rows.disconnect();
  state.disconnect();
  b.unregisterCallback(handler);
  b.invoke('plugin:event|unlisten', {event: 'process-output', eventId}).catch(() => {});
  requestAnimationFrame(() => { t.frame = at(); done(t); });
};
const fresh = (kind, text) => [...out.querySelectorAll(kind + ':not([data-old])')].some(l => l.textContent.includes(text));
const rows = new MutationObserver(() => {
  if (fresh('.console-output', 'hello')) { t.row = at(); finish(); }
});
const state = new MutationObserver(() => { if (t.disabled === undefined && button.disabled) t.disabled = at(); });
handler = b.transformCallback((e) => {
  if (t.event === undefined && e.payload.output_type === 'stdout') t.event = at();
});
b.invoke('plugin:event|listen', {event: 'process-output', target: {kind: 'Any'}, handler}).then((id) => {
  eventId = id;
  rows.observe(out, {childList: true, subtree: true, characterData: true});
  state.observe(button, {attributes: true});
  t0 = performance.now();
  button.click();
});
"""


def from_shell(python):
    t0 = time.perf_counter()
    p = subprocess.Popen([python, "-u", "-c", PROGRAM], stdout=subprocess.PIPE)
    p.stdout.readline()
    ms = (time.perf_counter() - t0) * 1000
    p.wait()
    return ms


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    ctx = Context("bench.ide", WEB_PROGRAM)
    try:
        subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                        "--only", "python"], check=True, stdin=subprocess.DEVNULL)
        python = os.path.realpath(os.path.join(ctx.home.app_data, "bundled-compilers", "python", "bin", "python3"))
        if not os.path.exists(python):
            python = sys.executable
        d = ctx.driver
        # The start page's own redirect must be over, or it can win over the IDE's address.
        wait_for_route(d, "/sign_in/")
        d.execute("localStorage.setItem('ovx-ide-0-71', arguments[0])", PROGRAM)
        d.get("tamsket://localhost/virtual_labs/ide/?lang=71")
        wait_until(lambda: "print('hello')" in d.execute(
            "const e = document.querySelector('.cm-content'); return e ? e.innerText : ''"), timeout=30)

        # The last run is over and its exit line drawn: no batch of it is pending any more.
        def idle(ran=True):
            wait_until(lambda: d.execute(
                "return !document.querySelector('[data-testid=ide-run]').disabled && (!arguments[0] ||"
                " [...document.querySelectorAll('[data-testid=ide-console-output] .console-line')]"
                "   .some(l => l.textContent.startsWith('Process exited')))", ran), timeout=30)

        app, shell, checks, bare = [], [], [], []
        for i in range(runs + 1):
            idle(i > 0)
            a = d.execute_async(PRESS, timeout=60)
            idle()
            c, r = d.execute_async(BARE, PROGRAM, timeout=60)
            s = from_shell(python)
            if i == 0:
                continue  # the first round warms the page, the program and the caches
            app.append(a)
            checks.append(c)
            bare.append(r)
            shell.append(s)
        traces = []
        for i in range(runs):
            idle()
            traces.append(d.execute_async(TRACE, timeout=60))
        a, s = statistics.median(app), statistics.median(shell)
        c, r = statistics.median(checks), statistics.median(bare)
        print(f"run to first line (medians of {runs} interleaved rounds): IDE page {a:.1f} ms, shell {s:.1f} ms,"
              f" ratio {a / s:.2f}x (goal <= {GOAL:.1f}x)")
        print(f"  of that: check_compiler round trip {c:.1f} ms; run_code_interactive to first event {r:.1f} ms;"
              f" left to the page (its console's 16 ms batch, drawing) {a - 2 * c - r:.1f} ms")
        print(f"  bare road (one check, run, first event) against the shell: {(c + r) / s:.2f}x;"
              f" two checks: {(2 * c + r) / s:.2f}x")
        m = {k: statistics.median(t[k] for t in traces) for k in ("disabled", "event", "row", "frame")}
        print(f"  traced road (medians of {runs} more runs, ms after the click): Run button disabled {m['disabled']:.1f},"
              f" first stdout event at the page {m['event']:.1f}, its row in the console {m['row']:.1f},"
              f" next frame {m['frame']:.1f}")
    finally:
        ctx.close()


if __name__ == "__main__":
    main()
