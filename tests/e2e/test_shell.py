"""The shell's spine: window, bridge, events, served pages, asset protocol, single instance."""
import ctypes
import os
import re
import stat
import subprocess
import struct
import time
import zlib

from harness import RELEASE, check, check_eq, start_window_manager, test, wait_until

TITLE = "Tamsket - AI-Powered Learning Platform"


def titled_windows(title=TITLE):
    # A window being reparented while xwininfo walks the tree makes it give up part-way; walk again.
    for _ in range(20):
        r = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
        if r.returncode == 0:
            break
        time.sleep(0.05)
    return [line for line in r.stdout.splitlines() if f'"{title}"' in line]


@test("shell")
def window_opens_centred_at_its_size(ctx):
    d = ctx.driver
    check_eq(d.window_rect(), {"x": 260, "y": 90, "width": 1400, "height": 900}, "window rect on a 1920x1080 screen")
    check_eq(d.url(), "tamsket://localhost/index.html", "start page")
    check(len(titled_windows()) == 1, f"one window titled {TITLE!r}: {titled_windows()}")
    shot = d.screenshot(ctx.artifact("window.png"))
    with open(shot, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "screenshot is a PNG")
    check(os.path.getsize(shot) > 1000, "screenshot has content")


@test("shell")
def invoke_resolves_results_and_rejects_with_plain_text(ctx):
    d = ctx.driver
    check_eq(d.invoke("get_platform"), {"ok": "linux"}, "get_platform")
    check_eq(d.invoke("nope"), {"err": "Command nope not found"}, "unknown command")
    check_eq(d.invoke("ai_capability"), {"err": "Command ai_capability not found"}, "probed command")
    r = d.execute_async(
        "const done = arguments[arguments.length - 1];"
        "window.__TAMSKET_INTERNALS__.invoke('nope').catch(e => done({type: typeof e, value: e}));")
    check_eq(r, {"type": "string", "value": "Command nope not found"}, "rejection is a plain string")
    check_eq(d.invoke("plugin:nothing|here"), {"err": "Command plugin:nothing|here not allowed by ACL"},
             "plug-in that does not exist")
    meta = d.execute("const I = window.__TAMSKET_INTERNALS__;"
                     "return [I.metadata.currentWindow.label, I.convertFileSrc('/a b/c.png')];")
    check_eq(meta, ["main", "asset://localhost/%2Fa%20b%2Fc.png"], "metadata and convertFileSrc")


@test("shell")
def frames_and_wrong_secrets_are_refused(ctx):
    d = ctx.driver
    refused = "call refused: it did not come from the application's own page"
    raw = ("const done = arguments[arguments.length - 1];"
           "const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamsket;"
           "if (!h) { done({bridge: typeof window.__TAMSKET_INTERNALS__, reply: 'no handler'}); return; }"
           "h.postMessage(JSON.stringify({secret: arguments[0], cmd: 'get_platform', args: {}}))"
           ".then(r => done({bridge: typeof window.__TAMSKET_INTERNALS__, reply: JSON.parse(r)}),"
           "      e => done({bridge: typeof window.__TAMSKET_INTERNALS__, reply: String(e)}));")
    top = d.execute_async(raw, "0" * 64)
    check_eq(top, {"bridge": "object", "reply": {"err": refused}}, "wrong secret from the top frame")
    check_eq(d.execute_async(raw, "")["reply"], {"err": refused}, "empty secret")
    d.execute_async("const done = arguments[arguments.length - 1];"
                    "const f = document.createElement('iframe'); f.src = '/frame.html'; f.onload = () => done(1);"
                    "document.body.appendChild(f);")
    d.switch_to_frame(d.find("iframe"))
    inner = d.execute_async(raw, "0" * 64)
    check_eq(inner["bridge"], "undefined", "an iframe gets no bridge")
    check(inner["reply"] in ("no handler", {"err": refused}), f"iframe call refused: {inner}")
    d.switch_to_parent()
    check_eq(d.invoke("get_platform"), {"ok": "linux"}, "the page still works")


LISTEN = ("const done = arguments[arguments.length - 1];"
          "const I = window.__TAMSKET_INTERNALS__; const n = arguments[1]; const got = [];"
          "const handler = I.transformCallback(e => {"
          "  got.push([e.event, e.payload.seq]); if (got.length === n) done({got});"
          "});"
          "I.invoke('plugin:event|listen', {event: arguments[0], target: {kind: 'Any'}, handler})"
          ".then(() => I.invoke('plugin:automation|emit_from_worker', {event: arguments[0], count: n}))"
          ".catch(e => done({err: String(e)}));")


@test("shell")
def events_from_a_worker_thread_arrive_in_order(ctx):
    d = ctx.driver
    r = d.execute_async(LISTEN, "e2e-burst", 500)
    check("got" in r, f"events delivered: {r}")
    check_eq([s for _, s in r["got"]], list(range(500)), "event order")
    check(all(e == "e2e-burst" for e, _ in r["got"]), "event names")


@test("shell")
def unlisten_and_reload_stop_delivery(ctx):
    d = ctx.driver
    r = d.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const I = window.__TAMSKET_INTERNALS__; const seen = {a: 0, b: 0};"
        "const ha = I.transformCallback(() => seen.a++); const hb = I.transformCallback(() => { seen.b++; done(seen); });"
        "(async () => {"
        "  const ida = await I.invoke('plugin:event|listen', {event: 'e2e-a', target: {kind: 'Any'}, handler: ha});"
        "  await I.invoke('plugin:event|listen', {event: 'e2e-b', target: {kind: 'Any'}, handler: hb});"
        "  await I.invoke('plugin:event|unlisten', {event: 'e2e-a', eventId: ida});"
        "  await I.invoke('plugin:automation|emit_from_worker', {event: 'e2e-a', count: 5});"
        "  await I.invoke('plugin:automation|emit_from_worker', {event: 'e2e-b', count: 1});"
        "})().catch(e => done({err: String(e)}));")
    check_eq(r, {"a": 0, "b": 1}, "unlistened event not delivered")
    bad = d.invoke("plugin:event|listen", {"event": "bad name!", "handler": 1})
    check("err" in bad and "Event name must include only" in bad["err"], f"bad event name refused: {bad}")
    # A new page load drops the old page's listeners; the new page's own still work.
    d.get("tamsket://localhost/index.html")
    wait_until(lambda: d.execute("return document.readyState") == "complete")
    r = d.execute_async(LISTEN, "e2e-b", 3)
    check_eq([s for _, s in r.get("got", [])], [0, 1, 2], "listener after reload")


FETCH = ("const done = arguments[arguments.length - 1];"
         "fetch(arguments[0], arguments[1] || {}).then(async r => done({status: r.status,"
         " type: r.headers.get('Content-Type'), csp: r.headers.get('Content-Security-Policy'),"
         " range: r.headers.get('Content-Range'), body: await r.text()}), e => done({error: String(e)}));")


@test("shell")
def served_pages_carry_their_nonces_in_the_policy(ctx):
    d = ctx.driver
    r = d.execute_async(FETCH, "/")
    check_eq(r["status"], 200, "status")
    check(r["type"].startswith("text/html"), f"content type {r['type']}")
    check("__TAMSKET_" not in r["body"], "no placeholder left")
    m = re.search(r'<script src="https://checkout[^"]*"[^>]* nonce="(\d+)"', r["body"])
    check(m, "checkout script carries a nonce")
    script_src = next(p for p in r["csp"].split(";") if p.strip().startswith("script-src "))
    check(f"'nonce-{m.group(1)}'" in script_src, "nonce stands in script-src")
    again = d.execute_async(FETCH, "/")
    check(m.group(1) not in again["body"], "fresh nonce per page")
    chunk = d.execute_async(FETCH, "/_next/static/chunks/main.js")
    check_eq((chunk["status"], chunk["csp"]), (200, None), "script chunk without a policy")


@test("shell")
def odd_requests_are_answered_without_harm(ctx):
    d = ctx.driver
    cases = [
        ("/%ff%fe", None, 200, "text/html"),
        ("/docs/course%20plan.pdf", None, 200, "application/pdf"),
        ("/app/", None, 200, "text/html"),
        ("/app", None, 200, "text/html"),
        ("/no/such/page", None, 200, "text/html"),
        ("/", {"method": "HEAD"}, 200, "text/html"),
        ("/media/clip.webm", {"headers": {"Range": "bytes=0-9"}}, 206, "video/webm"),
    ]
    for path, init, status, ctype in cases:
        r = d.execute_async(FETCH, path, init)
        check_eq(r.get("status"), status, f"status of {path} {init}")
        check(r["type"].startswith(ctype), f"type of {path}: {r['type']}")
    check('id="route"' in d.execute_async(FETCH, "/app")["body"], "/app serves the app page")
    check_eq(d.execute_async(FETCH, "/", {"method": "HEAD"})["body"], "", "HEAD has no body")
    ranged = d.execute_async(FETCH, "/media/clip.webm", {"headers": {"Range": "bytes=0-9"}})
    check_eq(ranged["range"], "bytes 0-9/4096", "content range")
    check_eq(d.execute("return document.getElementById('status').textContent"), "Ready", "page still alive")


def png_1x1():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00\xff")) + chunk(b"IEND", b""))


LOAD_IMAGE = ("const done = arguments[arguments.length - 1];"
              "const img = new Image(); img.onload = () => done('loaded'); img.onerror = () => done('refused');"
              "img.src = window.__TAMSKET_INTERNALS__.convertFileSrc(arguments[0]);")


@test("shell")
def asset_protocol_reaches_only_the_caches(ctx):
    img_dir = os.path.join(ctx.home.app_data, "27012022", "7", "42")
    logo_dir = os.path.join(ctx.home.app_data, "cache", "school-logos", "7")
    os.makedirs(img_dir)
    os.makedirs(logo_dir)
    for path in (os.path.join(img_dir, "q one.png"), os.path.join(logo_dir, "school_logo.png"),
                 os.path.join(ctx.home.app_data, "store.png"), os.path.join(img_dir, ".hidden.png")):
        with open(path, "wb") as f:
            f.write(png_1x1())
    os.symlink(os.path.join(ctx.home.app_data, "store.png"), os.path.join(img_dir, "link.png"))
    d = ctx.driver
    cases = [
        (os.path.join(img_dir, "q one.png"), "loaded"),
        (os.path.join(logo_dir, "school_logo.png"), "loaded"),
        (os.path.join(ctx.home.app_data, "store.png"), "refused"),
        (os.path.join(img_dir, ".hidden.png"), "refused"),
        (os.path.join(img_dir, "link.png"), "refused"),
        (os.path.join(img_dir, "..", "..", "..", "store.png"), "refused"),
    ]
    for path, want in cases:
        check_eq(d.execute_async(LOAD_IMAGE, path), want, f"image {path}")


def iconify(window_id):
    """Asks the window manager to minimise a window, as a user's click would."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XIconifyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    check(dpy, "the test reaches the display")
    try:
        check(x11.XIconifyWindow(dpy, window_id, x11.XDefaultScreen(dpy)) != 0, "minimise request sent")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def window_state(window_id):
    out = subprocess.run(["xprop", "-id", hex(window_id), "WM_STATE"], capture_output=True, text=True).stdout
    m = re.search(r"window state: (\w+)", out)
    return m.group(1) if m else None


def active_window():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    m = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(m.group(1), 16) if m else 0


@test("shell")
def second_start_restores_and_focuses_the_minimised_first(ctx):
    check(os.access(RELEASE, os.X_OK), f"{RELEASE} is built")
    wm = start_window_manager(ctx.home.env)
    first = subprocess.Popen([RELEASE], env=ctx.home.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        line = wait_until(lambda: (w := titled_windows()) and len(w) == 1 and w[0], timeout=30,
                          what="the first window")
        window = int(line.split()[0], 16)
        wait_until(lambda: window_state(window) == "Normal", what="the window to be mapped")
        iconify(window)
        wait_until(lambda: window_state(window) == "Iconic", what="the window to be minimised")
        wait_until(lambda: active_window() != window, what="the minimised window to lose the focus")
        second = subprocess.run([RELEASE, "--some", "argument"], env=ctx.home.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60)
        check_eq(second.returncode, 0, "second start's exit status")
        wait_until(lambda: window_state(window) == "Normal", what="the first window to be restored")
        wait_until(lambda: active_window() == window, what="the first window to take the focus")
        check_eq(len(titled_windows()), 1, f"windows after the second start {titled_windows()}")
        check(first.poll() is None, "the first instance keeps running")
    finally:
        first.terminate()
        try:
            first.wait(timeout=10)
        except subprocess.TimeoutExpired:
            first.kill()
            first.wait()
        wm.terminate()
        wm.wait(timeout=10)


@test("shell")
def a_start_without_a_display_exits_101_with_its_cause(ctx):
    env = {k: v for k, v in ctx.home.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    r = subprocess.run([RELEASE], env=env, capture_output=True, text=True, timeout=60)
    check_eq(r.returncode, 101, "exit status")
    check_eq(r.stderr, "error while running tamsket application: cannot open display: DISPLAY is not set\n",
             "the message")
    check_eq(titled_windows(), [], "no window")


@test("shell")
def no_file_in_the_data_folder_can_hold_the_window(ctx):
    os.makedirs(ctx.home.app_data, exist_ok=True)
    for name in ("store.json", "boot-report.log"):
        os.mkfifo(os.path.join(ctx.home.app_data, name))
    d = ctx.driver
    for command, args in (("get_data", {"key": "k"}), ("store_data", {"key": "k", "value": 1}),
                          ("get_all_projects", {}), ("boot_report", {"line": "x"})):
        check_eq(d.invoke(command, args, timeout=10), {"err": "Not a regular file"}, command)
    check_eq(d.invoke("get_platform"), {"ok": "linux"}, "the window still answers")
    for name in ("store.json", "boot-report.log"):
        check(stat.S_ISFIFO(os.lstat(os.path.join(ctx.home.app_data, name)).st_mode), f"{name} left alone")


@test("shell")
def crash_leftovers_of_the_store_are_swept_at_start(ctx):
    os.makedirs(ctx.home.app_data, exist_ok=True)
    young = os.path.join(ctx.home.app_data, ".tmp-0123456789abcdef")  # a write killed a moment ago
    kept = os.path.join(ctx.home.app_data, "notes.tmp")
    for path, text in ((young, '{"half":'), (kept, "mine"), (os.path.join(ctx.home.app_data, "store.json"),
                                                            '{\n  "k": 1\n}')):
        with open(path, "w") as f:
            f.write(text)
    d = ctx.driver
    check_eq(d.invoke("get_data", {"key": "k"}), {"ok": 1}, "the store as it was")
    check(not os.path.exists(young), "the temp file is gone")
    check(os.path.exists(kept), "other files stay")


NESTED = ("const done = arguments[arguments.length - 1]; let v = 1;"
          "for (let i = 0; i < arguments[0]; i++) v = [v];"
          "window.__TAMSKET_INTERNALS__.invoke('store_data', {key: 'deep', value: v})"
          ".then(r => done({ok: r}), e => done({err: e}));")


@test("shell")
def an_argument_nested_too_deep_is_named(ctx):
    d = ctx.driver
    check_eq(d.execute_async(NESTED, 126), {"ok": None}, "the deepest value a call carries")
    check_eq(d.execute_async(NESTED, 127),
             {"err": "invalid args `value` for command `store_data`: the value is nested more than 126 levels deep"},
             "one level deeper")
    got = d.invoke("get_data", {"key": "deep"})["ok"]
    depth = 0
    while isinstance(got, list):
        got, depth = got[0], depth + 1
    check_eq(depth, 126, "the stored value is the one that fitted")


@test("shell")
def camera_and_microphone_are_granted_to_the_application(ctx):
    d = ctx.driver
    r = d.execute_async(
        "const done = arguments[arguments.length - 1];"
        "navigator.mediaDevices.getUserMedia({video: true, audio: true})"
        ".then(s => { const n = s.getTracks().length; s.getTracks().forEach(t => t.stop()); done({tracks: n}); },"
        "      e => done({error: String(e)}));", timeout=20)
    check_eq(r, {"tracks": 2}, "user media from the application's page")
