"""Real-app benchmarks, run under xvfb-run + dbus-run-session by bench/run.sh:

- bridge round trip of a quick command (get_platform) from the app page, beside the same
  loop over a bare WebKitGTK page's script message handler with reply;
- a 16 MiB asset fetched from the app scheme, beside the same bytes from the bare page's own
  scheme (served from memory) and over loopback http;
- a 10 MiB lab file fetched through the ovxlab scheme in a lab frame of the program, beside
  the same bytes unsealed over loopback http from that frame.

The program and the bare page run side by side and take turns. Every figure is timed inside
the page (performance.now) and printed with its reference.

usage: shell_bench.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Home, wait_until  # noqa: E402
from webdriver import Driver  # noqa: E402

BATCHES = 200
BATCH = 25
SINGLES = 2000
FETCHES = 15
# The program and the bare page run side by side and take turns, in this many chunks, so that
# the machine's load falls on both alike.
CHUNKS = 5

# Round trips: a warm-up, then batches of calls (the page clock steps in whole milliseconds,
# so a call is timed as the mean of its batch), then single calls for the tail.
ROUND_TRIP_JS = """
const [mode, batches, batch, singles, warm, done] = arguments;
const call = mode === 'app'
  ? () => window.__TAMSKET_INTERNALS__.invoke('get_platform', {})
  : () => window.webkit.messageHandlers.bench.postMessage('get_platform');
(async () => {
  for (let i = 0; i < warm; i++) {
    const v = await call();
    if (v !== 'linux') throw new Error('unexpected answer ' + JSON.stringify(v));
  }
  const batched = [];
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) await call();
    batched.push((performance.now() - t0) / batch);
  }
  const single = [];
  for (let i = 0; i < singles; i++) {
    const t0 = performance.now();
    await call();
    single.push(performance.now() - t0);
  }
  let step = Infinity;
  for (let k = 0; k < 20; k++) {
    const a = performance.now(); let b = a;
    while (b === a) b = performance.now();
    step = Math.min(step, b - a);
  }
  return {batched, single, step};
})().then(done, e => done({error: String(e)}));
"""

# Fetches of several addresses in turn (one warm-up round first), each body checked for size.
FETCH_JS = """
const [urls, n, size, warm, done] = arguments;
(async () => {
  const times = urls.map(() => []);
  for (let round = warm ? 0 : 1; round <= n; round++) {
    for (let u = 0; u < urls.length; u++) {
      const t0 = performance.now();
      const r = await fetch(urls[u], {cache: 'no-store'});
      const body = await r.arrayBuffer();
      const dt = performance.now() - t0;
      if (!r.ok || body.byteLength !== size) throw new Error(urls[u] + ': ' + r.status + ', ' + body.byteLength + ' bytes');
      if (round > 0) times[u].push(dt);
    }
  }
  return times;
})().then(done, e => done({error: String(e)}));
"""

FRAME_JS = """
const [src, done] = arguments;
const f = document.createElement('iframe');
f.src = src; f.onload = () => done(1); f.onerror = () => done(0);
document.body.appendChild(f);
"""


def pct(values, q):
    s = sorted(values)
    return s[min(len(s) - 1, int(q * len(s)))]


def checked(result, what):
    if isinstance(result, dict) and "error" in result:
        raise RuntimeError(f"{what}: {result['error']}")
    return result


def round_trips(driver, mode, chunk):
    r = checked(driver.execute_async(ROUND_TRIP_JS, mode, BATCHES // CHUNKS, BATCH, SINGLES // CHUNKS,
                                     200 if chunk == 0 else 20, timeout=300), f"{mode} round trips")
    return r


def round_trip_stats(chunks):
    batched = [v for c in chunks for v in c["batched"]]
    single = [v for c in chunks for v in c["single"]]
    return {"median": pct(batched, 0.5), "p99": pct(batched, 0.99), "single_p99": pct(single, 0.99),
            "step": min(c["step"] for c in chunks)}


def fetches(driver, urls, size, n, warm):
    return checked(driver.execute_async(FETCH_JS, urls, n, size, warm, timeout=600), "fetches")


def medians(chunks):
    """Per address, the median over every chunk's times."""
    return [pct([t for c in chunks for t in c[u]], 0.5) for u in range(len(chunks[0]))]


def mib_s(size, ms):
    return size / (1 << 20) / (ms / 1000.0)


def open_driver(binary, env, log, args=()):
    d = Driver(binary, env, log, args=args)
    d.set_script_timeout(600000)
    wait_until(lambda: d.execute("return document.readyState") == "complete")
    return d


def main():
    build = os.path.abspath(sys.argv[1])
    site_big = os.path.join(build, "..", "bench-site", "big.bin")
    work = tempfile.mkdtemp(prefix="tamsket-shell-bench-")
    server = None
    try:
        www = os.path.join(work, "www")
        os.makedirs(www)
        shutil.copyfile(site_big, os.path.join(www, "big.bin"))
        with open(os.path.join(www, "lab.bin"), "wb") as f:
            f.write(os.urandom(10 << 20))
        big_size = os.path.getsize(site_big)
        lab_size = 10 << 20
        server = subprocess.Popen([os.path.join(build, "bench", "shell", "bench_file_server"), www],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().split()[1])
        http = f"http://127.0.0.1:{port}"

        # ---- the program and a bare page of the same WebKit build, side by side
        home = Home("shell-bench")
        bare_home = Home("bare-bench")
        subprocess.run([os.path.join(build, "bench", "shell", "bench_install_lab"), home.app_data,
                        os.path.join(www, "lab.bin")], check=True)
        app = bare = None
        try:
            app = open_driver(os.path.join(build, "tamsket"), home.env, os.path.join(work, "app.driver.log"))
            bare = open_driver(os.path.join(build, "bench", "shell", "bench_bare_webview"), bare_home.env,
                               os.path.join(work, "bare.driver.log"), args=[site_big])
            app_chunks, bare_chunks, app_fetch, bare_fetch = [], [], [], []
            for chunk in range(CHUNKS):
                app_chunks.append(round_trips(app, "app", chunk))
                bare_chunks.append(round_trips(bare, "bare", chunk))
            for chunk in range(CHUNKS):
                app_fetch.append(fetches(app, ["tamsket://localhost/big.bin", f"{http}/big.bin"], big_size,
                                         FETCHES // CHUNKS, chunk == 0))
                bare_fetch.append(fetches(bare, ["bare://localhost/big.bin", f"{http}/big.bin"], big_size,
                                          FETCHES // CHUNKS, chunk == 0))
            app_rt, bare_rt = round_trip_stats(app_chunks), round_trip_stats(bare_chunks)
            app_asset, app_http = medians(app_fetch)
            bare_scheme, bare_http = medians(bare_fetch)
            lab = None
            if app.execute_async(FRAME_JS, "ovxlab://localhost/1/index.html") == 1:
                app.switch_to_frame(app.find("iframe"))
                lab = medians([fetches(app, ["ovxlab://localhost/1/big.bin", f"{http}/lab.bin"], lab_size,
                                       FETCHES, True)])
                app.switch_to_parent()
        finally:
            for d in (app, bare):
                if d is not None:
                    d.close()
            home.remove()
            bare_home.remove()

        print(f"page clock step: app {app_rt['step'] * 1000:.0f} us, bare {bare_rt['step'] * 1000:.0f} us")
        calls = BATCHES * BATCH
        for label, rt in (("bridge round trip of get_platform", app_rt), ("bare script message round trip", bare_rt)):
            print(f"{label} ({calls} calls, mean per call in batches of {BATCH}): median {rt['median'] * 1000:.0f} us, "
                  f"p99 {rt['p99'] * 1000:.0f} us; single calls ({SINGLES}) p99 {rt['single_p99'] * 1000:.0f} us")
        if bare_rt["median"] > 0 and bare_rt["p99"] > 0:
            print(f"round trip ratio app / bare: median {app_rt['median'] / bare_rt['median']:.2f}x, "
                  f"p99 {app_rt['p99'] / bare_rt['p99']:.2f}x")
        mib = big_size / (1 << 20)
        print(f"{mib:.0f} MiB asset, median of {FETCHES}: app scheme {app_asset:.1f} ms "
              f"({mib_s(big_size, app_asset):.0f} MiB/s); loopback http in the app page {app_http:.1f} ms "
              f"({mib_s(big_size, app_http):.0f} MiB/s)")
        print(f"{mib:.0f} MiB from the bare page: its own scheme from memory {bare_scheme:.1f} ms "
              f"({mib_s(big_size, bare_scheme):.0f} MiB/s); loopback http {bare_http:.1f} ms "
              f"({mib_s(big_size, bare_http):.0f} MiB/s)")
        print(f"asset ratio app scheme / bare scheme: {app_asset / bare_scheme:.2f}x; "
              f"/ loopback http in the same page: {app_asset / app_http:.2f}x")
        if lab:
            print(f"10 MiB lab file, median of {FETCHES}: ovxlab scheme {lab[0]:.1f} ms ({mib_s(lab_size, lab[0]):.0f} "
                  f"MiB/s); unsealed over loopback http from the lab frame {lab[1]:.1f} ms "
                  f"({mib_s(lab_size, lab[1]):.0f} MiB/s); ratio {lab[0] / lab[1]:.2f}x")
        else:
            print("10 MiB lab file: the lab frame did not load")
    finally:
        if server is not None:
            server.stdin.close()
            server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
