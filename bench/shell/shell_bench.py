"""Real-app benchmarks, run under xvfb-run + dbus-run-session by bench/run.sh:

- bridge round trip of a quick command (get_platform) from the app page, beside the same
  loop over a bare WebKitGTK page's script message handler with reply; with --interface, the
  same loop from the real interface's page (its test export) as well;
- a 16 MiB asset fetched from the app scheme, beside the same bytes from the bare page's own
  scheme (served from memory) and over loopback http;
- a 10 MiB lab file fetched through the ovxlab scheme in a lab frame of the program, beside
  the same bytes unsealed over loopback http from that frame;
- 100 MB of program output into the page ("process-output" events counted by a page listener),
  beside `cat FILE | cat > /dev/null`, and the page's answers to scripts while it floods; with
  --interface, the same flood into the real interface's page too;
- the ceiling of that path in the bare page: the same events in scripts of the same form sent
  one after the other, in batches of 1 and 4 MiB, with and without the program's wait for the
  next frame after each;
- SQL from the page: 10,000 inserts in one transaction (one call per row, and 500 rows per
  call) and a select of 1,000 rows, beside the sqlite3 C API (bench/sql/sql_bench --reference);
  the select's answer also beside the bare page's reply of as many characters, parsed.

The program and the bare page run side by side and take turns. Every figure is timed inside
the page (performance.now) and printed with its reference.

usage: shell_bench.py BUILD_DIR [--program PATH] [--interface PATH] [--only PART,...]
  PATH: the automation program to measure (default BUILD_DIR/tamsket); --interface: the same
  program packing the interface's export (its sign-in page is where the scripts run); PARTs:
  roundtrip, fetch, lab, flood, ceiling, sql (default all).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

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


OUTPUT_BYTES = 100_000_000
OUTPUT_RUNS = 3
SQL_ROUNDS = 3

# Starts a program whose output a page listener counts; window.__flood holds the state.
FLOOD_START_JS = """
const [id, code, done] = arguments;
const I = window.__TAMSKET_INTERNALS__;
const st = window.__flood = {bytes: 0, t0: 0, last: 0, exit: 0, error: null};
const handler = I.transformCallback(e => {
  const p = e.payload; if (p.session_id !== id) return;
  if (p.output_type === 'exit') { st.exit = performance.now(); I.invoke('plugin:event|unlisten', {event: 'process-output', eventId: st.eventId}); }
  else { st.bytes += p.data.length; st.last = performance.now(); }
});
I.invoke('plugin:event|listen', {event: 'process-output', target: {kind: 'Any'}, handler})
  .then(eventId => { st.eventId = eventId; st.t0 = performance.now();
                     return I.invoke('run_code_interactive', {language: 'python', code, sessionId: id}); })
  .then(() => done(true), e => { st.error = String(e); done(false); });
"""
FLOOD_STATE_JS = "const s = window.__flood; return {bytes: s.bytes, ms: s.last - s.t0, done: s.exit > 0, error: s.error};"

# The bare page's ceiling: its own native side sends the scripts (bare_webview.cpp).
BARE_FLOOD_JS = """
const [bytes, batch, frame, done] = arguments;
window.webkit.messageHandlers.bench.postMessage(`flood ${bytes} ${batch} ${frame}`).then(() => done(true));
"""
BARE_FLOOD_STATE_JS = ("const s = window.__bareFlood; "
                       "return s ? {bytes: s.bytes, ms: s.last - s.t0, done: s.done} : {bytes: 0, ms: 0, done: false};")
CEILING_CASES = [(1 << 20, 1), (4 << 20, 1), (1 << 20, 0), (4 << 20, 0)]

# 1,000-row selects timed together from the page, per round.
SELECTS = 100
SQL_JS = """
const [db, n, batch, wide, selects, done] = arguments;
const I = window.__TAMSKET_INTERNALS__;
const x = (query, values = []) => I.invoke('plugin:sql|execute', {db, query, values});
// The interface's client: the short row form, spelled out as objects.
const select = async (query, values) => {
  const a = await I.invoke('plugin:sql|select', {db, query, values, rows: 'columns'});
  const out = [];
  for (const b of a) for (const r of b.rows) { const o = {}; b.columns.forEach((c, i) => { o[c] = r[i]; }); out.push(o); }
  return out;
};
(async () => {
  await I.invoke('plugin:sql|load', {db});
  for (const t of ['a', 'b']) {
    await x(`DROP TABLE IF EXISTS ${t}`);
    await x(`CREATE TABLE ${t} (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)`);
  }
  // The bridge's own round trip, just before, for the per-call goal.
  const trips = 1000;
  let t0 = performance.now();
  for (let i = 0; i < trips; i++) await I.invoke('get_platform', {});
  const roundTrip = (performance.now() - t0) / trips;
  t0 = performance.now();
  await x('BEGIN');
  for (let i = 0; i < n; i++) await x('INSERT INTO a (id, name, n) VALUES ($1, $2, $3)', [i, 'row', i * 2]);
  await x('COMMIT');
  const perRow = performance.now() - t0;
  t0 = performance.now();
  await x('BEGIN');
  for (let k = 0; k < n; k += batch) {
    const rows = [], values = [];
    for (let i = k; i < Math.min(n, k + batch); i++) {
      const j = values.length;
      rows.push(`($${j + 1}, $${j + 2}, $${j + 3})`);
      values.push(i, 'row', i * 2);
    }
    await x('INSERT INTO b (id, name, n) VALUES ' + rows.join(', '), values);
  }
  await x('COMMIT');
  const batched = performance.now() - t0;
  const wideQuery = 'SELECT id, name, n FROM a WHERE id < $1 ORDER BY id';
  // The page's clock reads whole milliseconds, about one such select: each figure is the mean
  // of a block of calls timed together.
  t0 = performance.now();
  for (let r = 0; r < selects; r++) {
    const rows = await select(wideQuery, [wide]);
    if (rows.length !== wide || rows[wide - 1].n !== (wide - 1) * 2) throw new Error('bad rows: ' + rows.length);
  }
  const selectMean = (performance.now() - t0) / selects;
  // The same select answered but not turned into row objects: the bridge's part of it.
  t0 = performance.now();
  for (let r = 0; r < selects; r++) {
    await I.invoke('plugin:sql|select', {db, query: wideQuery, values: [wide], rows: 'columns'});
  }
  const rawMean = (performance.now() - t0) / selects;
  const answer = await I.invoke('plugin:sql|select', {db, query: wideQuery, values: [wide], rows: 'columns'});
  return {perRow, batched, select: selectMean, selectRaw: rawMean, roundTrip, answerChars: JSON.stringify(answer).length};
})().then(done, e => done({error: String(e)}));
"""

# The bare page's reply of a given size, parsed as the program's answers are; the mean of a block.
BARE_REPLY_JS = """
const [chars, calls, done] = arguments;
const reply = () => window.webkit.messageHandlers.bench.postMessage('reply ' + chars);
const call = async () => JSON.parse(await reply());
(async () => {
  const first = (await reply()).length;
  if (first !== chars) throw new Error('a reply of ' + first + ' characters, not ' + chars);
  for (let i = 0; i < 10; i++) await call();
  const t0 = performance.now();
  for (let i = 0; i < calls; i++) await call();
  return (performance.now() - t0) / calls;
})().then(done, e => done({error: String(e)}));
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


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return (time.perf_counter() - t0) * 1000.0


def output_into_page(pages, www, work):
    """Runs the flood OUTPUT_RUNS times into each page in turn, each beside `cat | cat` of the
    same file; polls the page meanwhile and times each answer. One result per page."""
    path = os.path.join(work, "out.txt")
    line = ("abcdefghij" * 8) + "\n"
    with open(path, "w") as f:
        f.write(line * (OUTPUT_BYTES // len(line)))
    size = os.path.getsize(path)
    code = f"import sys\nsys.stdout.buffer.write(open({path!r}, 'rb').read())\n"
    results = []
    for app in pages:
        idle = [timed(lambda: app.execute("return 1")) for _ in range(50)]
        results.append((size, [], [], idle, []))
    for run in range(OUTPUT_RUNS):
        for app, (_, page, ref, _, answers) in zip(pages, results):
            ref.append(timed(lambda: subprocess.run(f"cat '{path}' | cat > /dev/null", shell=True, check=True)))
            if not app.execute_async(FLOOD_START_JS, f"flood{run}", code):
                raise RuntimeError(f"flood: {app.execute(FLOOD_STATE_JS)}")
            st = poll_flood(app, FLOOD_STATE_JS, answers)
            if st["bytes"] != size:
                raise RuntimeError(f"flood: {st['bytes']} of {size} bytes reached the page")
            page.append(st["ms"])
    return results


def poll_flood(driver, state_js, answers):
    deadline = time.monotonic() + 300
    while True:
        t0 = time.perf_counter()
        st = driver.execute(state_js)
        answers.append((time.perf_counter() - t0) * 1000.0)
        if st["done"] or time.monotonic() > deadline:
            return st
        time.sleep(0.02)


def bare_ceiling(bare):
    """OUTPUT_BYTES through the bare page for each case, OUTPUT_RUNS times; ms per case and the
    page's answers meanwhile."""
    out = []
    for batch, frame in CEILING_CASES:
        ms, answers = [], []
        for _ in range(OUTPUT_RUNS):
            bare.execute_async(BARE_FLOOD_JS, OUTPUT_BYTES, batch, frame)
            st = poll_flood(bare, BARE_FLOOD_STATE_JS, answers)
            if st["bytes"] < OUTPUT_BYTES:
                raise RuntimeError(f"bare flood: {st['bytes']} of {OUTPUT_BYTES} characters reached the page")
            ms.append(st["ms"])
        out.append((batch, frame, st["bytes"], ms, answers))
    return out


def sql_from_page(app, bare, build):
    """Per round: the program's figures, the C API's, and the bare page's reply of the select's
    size (taken right after, so the same load falls on both)."""
    page, ref, bare_reply = [], [], []
    tool = os.path.join(build, "bench", "sql", "sql_bench")
    for r in range(SQL_ROUNDS):
        out = subprocess.run([tool, "--reference", "1"], check=True, capture_output=True, text=True).stdout.split()
        ref.append((float(out[0]), float(out[1])))
        page.append(checked(app.execute_async(SQL_JS, f"sqlite:bench{r}.db", 10000, 500, 1000, SELECTS, timeout=600),
                            "SQL from the page"))
        bare_reply.append(checked(bare.execute_async(BARE_REPLY_JS, page[-1]["answerChars"], SELECTS, timeout=600),
                                  "the bare page's reply"))
    return page, ref, bare_reply


def median(values):
    return pct(values, 0.5)


def open_driver(binary, env, log, args=()):
    d = Driver(binary, env, log, args=args)
    d.set_script_timeout(600000)
    wait_until(lambda: d.execute("return document.readyState") == "complete")
    return d


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args.pop(0))
    program = os.path.join(build, "tamsket")
    interface = None
    parts = {"roundtrip", "fetch", "lab", "flood", "ceiling", "sql"}
    while args:
        opt = args.pop(0)
        if opt == "--program":
            program = os.path.abspath(args.pop(0))
        elif opt == "--interface":
            interface = os.path.abspath(args.pop(0))
        elif opt == "--only":
            parts = set(args.pop(0).split(","))
        else:
            sys.exit(f"unknown option {opt}")
    site_big = os.path.join(build, "..", "bench-site", "big.bin")
    work = tempfile.mkdtemp(prefix="tamsket-shell-bench-")
    server = None
    try:
        www = os.path.join(work, "www")
        os.makedirs(www)
        big_size = 0
        if "fetch" in parts:
            shutil.copyfile(site_big, os.path.join(www, "big.bin"))
            big_size = os.path.getsize(site_big)
        with open(os.path.join(www, "lab.bin"), "wb") as f:
            f.write(os.urandom(10 << 20))
        lab_size = 10 << 20
        server = subprocess.Popen([os.path.join(build, "bench", "shell", "bench_file_server"), www],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().split()[1])
        http = f"http://127.0.0.1:{port}"

        # ---- the program and a bare page of the same WebKit build, side by side
        home = Home("shell-bench")
        bare_home = Home("bare-bench")
        iface_home = Home("interface-bench") if interface else None
        subprocess.run([os.path.join(build, "bench", "shell", "bench_install_lab"), home.app_data,
                        os.path.join(www, "lab.bin")], check=True)
        for h in (home, iface_home):
            if h is not None:
                subprocess.run([os.path.join(HERE, "..", "..", "tools", "make-fake-toolchains"), "--data", h.app_data,
                                "--only", "python"], check=True, stdin=subprocess.DEVNULL)
        app = bare = iface = None
        iface_rt = iface_flood = None
        lab = flood = sql = ceiling = None
        try:
            app = open_driver(program, home.env, os.path.join(work, "app.driver.log"))
            bare = open_driver(os.path.join(build, "bench", "shell", "bench_bare_webview"), bare_home.env,
                               os.path.join(work, "bare.driver.log"),
                               args=[site_big] if "fetch" in parts else [])
            if interface:
                iface = open_driver(interface, iface_home.env, os.path.join(work, "interface.driver.log"))
            if "roundtrip" in parts:
                app_chunks, bare_chunks, iface_chunks = [], [], []
                for chunk in range(CHUNKS):
                    app_chunks.append(round_trips(app, "app", chunk))
                    bare_chunks.append(round_trips(bare, "bare", chunk))
                    if iface:
                        iface_chunks.append(round_trips(iface, "app", chunk))
                app_rt, bare_rt = round_trip_stats(app_chunks), round_trip_stats(bare_chunks)
                if iface:
                    iface_rt = round_trip_stats(iface_chunks)
            if "fetch" in parts:
                app_fetch, bare_fetch = [], []
                for chunk in range(CHUNKS):
                    app_fetch.append(fetches(app, ["tamsket://localhost/big.bin", f"{http}/big.bin"], big_size,
                                             FETCHES // CHUNKS, chunk == 0))
                    bare_fetch.append(fetches(bare, ["bare://localhost/big.bin", f"{http}/big.bin"], big_size,
                                              FETCHES // CHUNKS, chunk == 0))
                app_asset, app_http = medians(app_fetch)
                bare_scheme, bare_http = medians(bare_fetch)
            if "lab" in parts and app.execute_async(FRAME_JS, "ovxlab://localhost/1/index.html") == 1:
                app.switch_to_frame(app.find("iframe"))
                lab = medians([fetches(app, ["ovxlab://localhost/1/big.bin", f"{http}/lab.bin"], lab_size,
                                       FETCHES, True)])
                app.switch_to_parent()
            if "flood" in parts:
                floods = output_into_page([app, iface] if iface else [app], www, work)
                flood = floods[0]
                if iface:
                    iface_flood = floods[1]
            if "ceiling" in parts:
                ceiling = bare_ceiling(bare)
            if "sql" in parts:
                sql = sql_from_page(app, bare, build)
        finally:
            for d in (app, bare, iface):
                if d is not None:
                    d.close()
            for h in (home, bare_home, iface_home):
                if h is not None:
                    h.remove()

        if "roundtrip" in parts:
            print(f"page clock step: app {app_rt['step'] * 1000:.0f} us, bare {bare_rt['step'] * 1000:.0f} us")
            calls = BATCHES * BATCH
            rows = [("bridge round trip of get_platform, fixture page", app_rt)]
            if iface_rt:
                rows.append(("bridge round trip of get_platform, the interface's sign-in page", iface_rt))
            rows.append(("bare script message round trip", bare_rt))
            for label, rt in rows:
                print(f"{label} ({calls} calls, mean per call in batches of {BATCH}): median {rt['median'] * 1000:.0f} us, "
                      f"p99 {rt['p99'] * 1000:.0f} us; single calls ({SINGLES}) p99 {rt['single_p99'] * 1000:.0f} us")
            if bare_rt["median"] > 0 and bare_rt["p99"] > 0:
                print(f"round trip ratio app / bare: median {app_rt['median'] / bare_rt['median']:.2f}x, "
                      f"p99 {app_rt['p99'] / bare_rt['p99']:.2f}x")
                if iface_rt:
                    print(f"round trip ratio interface / bare: median {iface_rt['median'] / bare_rt['median']:.2f}x, "
                          f"p99 {iface_rt['p99'] / bare_rt['p99']:.2f}x")
        if "fetch" in parts:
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
        elif "lab" in parts:
            print("10 MiB lab file: the lab frame did not load")

        rm = None
        for label, fl in (("the fixture page", flood), ("the interface's sign-in page", iface_flood)):
            if not fl:
                continue
            size, page, ref, idle, answers = fl
            mb = size / 1e6
            pm, r = median(page), median(ref)
            rm = rm or r
            print(f"{mb:.0f} MB of program output into {label} (median of {len(page)}): {pm:.0f} ms "
                  f"({mb / pm * 1000:.0f} MB/s); cat FILE | cat > /dev/null {r:.0f} ms ({mb / r * 1000:.0f} MB/s); "
                  f"throughput ratio page / cat: {r / pm:.3f}x (goal >= 0.5x, or the bare page's ceiling below)")
            print(f"script answers in {label} while the program floods ({len(answers)}): median "
                  f"{median(answers):.1f} ms, p99 {pct(answers, 0.99):.1f} ms, slowest {max(answers):.1f} ms "
                  f"(goal <= 100 ms); idle: median {median(idle):.1f} ms")
        if ceiling:
            for batch, frame, chars, ms, answers in ceiling:
                m = median(ms)
                rel = f"; ratio to cat | cat {(chars / 1e6 / m) / (mb / rm):.3f}x" if rm else ""
                print(f"bare page ceiling, {chars / 1e6:.0f} MB in scripts of {batch >> 20} MiB, "
                      f"{'waiting for the next frame' if frame else 'one after the other'} (median of {len(ms)}): "
                      f"{m:.0f} ms ({chars / 1e6 / m * 1000:.0f} MB/s){rel}; answers meanwhile: median "
                      f"{median(answers):.1f} ms, slowest {max(answers):.1f} ms")
        if sql:
            spage, sref, sbare = sql
            for label, key, idx in (("10,000 inserts in one transaction, one call per row", "perRow", 0),
                                    ("10,000 inserts in one transaction, 500 rows per call", "batched", 0),
                                    (f"select of 1,000 rows (mean of {SELECTS} per round)", "select", 1),
                                    ("the same select's answer alone, not made into row objects", "selectRaw", 1)):
                p = median([r[key] for r in spage])
                c = median([r[idx] for r in sref])
                print(f"SQL from the page, {label}: {p:.2f} ms; sqlite3 C API {c:.2f} ms; ratio {p / c:.2f}x "
                      f"(medians of {len(spage)} rounds)")
            # One call against the goal: at most twice a bare bridge round trip (timed in the same
            # page just before) plus its SQL work.
            rt = median([r["roundTrip"] for r in spage])
            for label, key, idx, calls in (("one insert call of the transaction", "perRow", 0, 10000),
                                           ("one select call of 1,000 rows, its answer alone", "selectRaw", 1, 1)):
                p = median([r[key] for r in spage]) / calls
                c = median([r[idx] for r in sref]) / calls
                print(f"SQL from the page, {label}: {p * 1000:.0f} us; bridge round trip of get_platform "
                      f"{rt * 1000:.0f} us + its SQL work {c * 1000:.0f} us; ratio {p / (rt + c):.2f}x (goal <= 2.00x)")
            # The large answer against WebKit's own cost of carrying a reply of its size.
            p = median([r["selectRaw"] for r in spage])
            c = median([r[1] for r in sref])
            b = median(sbare)
            print(f"SQL from the page, one select call of 1,000 rows, its answer alone: {p * 1000:.0f} us; the bare "
                  f"page's reply of the same {median([r['answerChars'] for r in spage]):.0f} characters, parsed, "
                  f"{b * 1000:.0f} us + its SQL work {c * 1000:.0f} us; ratio {p / (b + c):.2f}x")
    finally:
        if server is not None:
            server.stdin.close()
            server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
