"""Start-up and idle memory of the real interface, run under xvfb-run + dbus-run-session by
bench/run.sh:

- start to first usable screen: from the launch request to the sign-in form drawn (the form's
  password field present and two frames painted after it), beside a bare WebKitGTK window of
  the same build showing its own page drawn the same way;
- idle PSS: 5 s after that screen, the proportional set size of the program and every process
  it started (web and network processes), beside the same for the bare window.

Program and bare window take turns, RUNS times each; medians and ratios are printed.

usage: startup_bench.py BUILD_DIR PROGRAM
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Home, descendants  # noqa: E402
import webdriver  # noqa: E402

RUNS = 5
IDLE_S = 5

# Resolves with the wall-clock time (ms since the epoch) at which `css` is present and two
# frames have been painted after it.
DRAWN_JS = """
const [css, done] = arguments;
const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() => done(Date.now())));
const ready = () => (css ? document.querySelector(css) : document.readyState === 'complete');
if (ready()) drawn();
else {
  const obs = new MutationObserver(() => { if (ready()) { obs.disconnect(); drawn(); } });
  obs.observe(document, {childList: true, subtree: true, attributes: true});
  if (!css) window.addEventListener('load', () => { obs.disconnect(); drawn(); }, {once: true});
}
"""


class TimedDriver(webdriver.Driver):
    """A driver that notes when it asked for the program to be launched."""

    def _request(self, method, path, body=None, timeout=60):
        if method == "POST" and path == "/session":
            self.launched_ms = time.time() * 1000.0
        return super()._request(method, path, body, timeout)


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_start(binary, args, css, work, name):
    home = Home(name)
    d = None
    try:
        d = TimedDriver(binary, home.env, os.path.join(work, f"{name}.driver.log"), args=args)
        d.set_script_timeout(120000)
        usable = d.execute_async(DRAWN_JS, css, timeout=120) - d.launched_ms
        time.sleep(IDLE_S)
        # Everything the driver started but the driver itself: the program and its helpers.
        pss = sum(pss_kib(p) for p in descendants(d.proc.pid))
        return usable, pss / 1024.0
    finally:
        if d is not None:
            d.close()
        home.remove()


def median(values):
    s = sorted(values)
    return s[len(s) // 2]


def main():
    build, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    bare = os.path.join(build, "bench", "shell", "bench_bare_webview")
    work = os.path.join(build, "startup-bench")
    os.makedirs(work, exist_ok=True)
    app, ref = [], []
    for run in range(RUNS + 1):
        a = one_start(program, (), "input[type=password]", work, "startup-app")
        b = one_start(bare, (), None, work, "startup-bare")
        if run == 0:
            continue  # the first start of each fills the disk caches
        app.append(a)
        ref.append(b)
    au, bu = median([u for u, _ in app]), median([u for u, _ in ref])
    ap, bp = median([p for _, p in app]), median([p for _, p in ref])
    print(f"start to first usable screen (median of {RUNS}): the interface's sign-in form {au:.0f} ms; "
          f"a bare window's page {bu:.0f} ms; ratio {au / bu:.2f}x")
    print(f"idle PSS {IDLE_S} s after it (median of {RUNS}): the interface {ap:.0f} MiB; "
          f"a bare window {bp:.0f} MiB; ratio {ap / bp:.2f}x")


if __name__ == "__main__":
    main()
