"""Benchmark: time from pressing "Run Code" on the IDE page of the real program to the first output
line of a Python hello world, against starting the same program from a shell and reading its first
line (ratio). Needs the automation build of tests/e2e/run.sh; run under a display:

    xvfb-run -a dbus-run-session -- python3 bench/ide/run_to_output.py [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import ROOT, WEB_PROGRAM, Context, wait_until  # noqa: E402

PROGRAM = "print('hello')\n"
PRESS = ("const done = arguments[arguments.length - 1];"
         "const out = document.querySelector('[data-testid=ide-console-output]');"
         "let t0 = 0;"
         "const seen = () => [...out.querySelectorAll('.console-output')].some(l => l.textContent.includes('hello'));"
         "const obs = new MutationObserver(() => { if (seen()) { obs.disconnect(); done(performance.now() - t0); } });"
         "obs.observe(out, {childList: true, subtree: true, characterData: true});"
         "t0 = performance.now(); document.querySelector('[data-testid=ide-run]').click();")


def from_shell(python):
    t0 = time.perf_counter()
    p = subprocess.Popen([python, "-u", "-c", PROGRAM], stdout=subprocess.PIPE)
    p.stdout.readline()
    ms = (time.perf_counter() - t0) * 1000
    p.wait()
    return ms


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 10
    ctx = Context("bench.ide", WEB_PROGRAM)
    try:
        subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                        "--only", "python"], check=True, stdin=subprocess.DEVNULL)
        python = os.path.realpath(os.path.join(ctx.home.app_data, "bundled-compilers", "python", "bin", "python3"))
        if not os.path.exists(python):
            python = sys.executable
        d = ctx.driver
        d.execute("localStorage.setItem('ovx-ide-0-71', arguments[0])", PROGRAM)
        d.get("tamsket://localhost/virtual_labs/ide/?lang=71")
        wait_until(lambda: d.execute("return !!document.querySelector('[data-testid=ide-run]')"), timeout=30)
        app = []
        for _ in range(runs + 1):
            wait_until(lambda: d.execute("return !document.querySelector('[data-testid=ide-run]').disabled"), timeout=30)
            app.append(d.execute_async(PRESS, timeout=60))
        app = app[1:]  # the first run warms the page's listeners
        shell = [from_shell(python) for _ in range(runs)]
        a, s = statistics.median(app), statistics.median(shell)
        print(f"IDE run to first line: median {a:.1f} ms over {runs} runs")
        print(f"shell start to first line: median {s:.1f} ms")
        print(f"ratio: {a / s:.2f}")
    finally:
        ctx.close()


if __name__ == "__main__":
    main()
