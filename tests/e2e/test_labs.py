"""Offline labs in the real program: a lab downloaded over HTTPS into the test's data folder
(the harness's download command, trusting the test server's own CA) opens in an iframe at
ovxlab://localhost/<id>/ from an application page; its scripts run and it cannot call the
bridge. In the web interface the lab library lists it from the real lab store and the lab
viewer shows it through the lab scheme."""
import hashlib
import json
import os
import subprocess

import loopback_https
from harness import BUILD, WEB_PROGRAM, check, check_eq, test, wait_until
from test_stores import sign_in
from webapp import FakeServer, find_when_shown, wait_for_route

LAB_ID = 4242

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><title>Circuit lab</title>
<link rel="stylesheet" href="css/lab%20style.css">
<script src="js/lab.js"></script></head>
<body><p id="status">not run</p><p id="bridge">untried</p></body></html>
"""

LAB_JS = """
document.addEventListener('DOMContentLoaded', () => {
  document.getElementById('status').textContent = 'lab script ran';
  const out = {internals: typeof window.__TAMSKET_INTERNALS__};
  try {
    out.parent = typeof window.parent.__TAMSKET_INTERNALS__;
  } catch (e) {
    out.parent = 'blocked: ' + e.name;
  }
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamsket;
  const show = () => { document.getElementById('bridge').textContent = JSON.stringify(out); };
  if (!h) { out.handler = 'none'; show(); return; }
  h.postMessage(JSON.stringify({secret: '', cmd: 'get_platform', args: {}}))
    .then(r => { out.handler = JSON.parse(r); show(); }, e => { out.handler = 'rejected: ' + e; show(); });
});
"""

LAB_CSS = "#status { color: rgb(1, 2, 3); }\n"

FILES = {"index.html": INDEX, "js/lab.js": LAB_JS, "css/lab style.css": LAB_CSS}
REFUSED = "call refused: it did not come from the application's own page"


def install_lab(ctx):
    """Downloads the lab with the harness into the program's data folder."""
    tls = os.path.join(ctx.home.root, "tls")
    os.makedirs(tls)
    ca, cert, key = loopback_https.certificates(tls, "127.0.0.1")
    server = loopback_https.FileServer(cert, key, {f"/{p.replace(' ', '%20')}": (None, body.encode()) for p, body in FILES.items()})
    ctx.on_close(server.close)
    package = {"lab_id": LAB_ID, "name": "Circuit lab", "updated_at": "2024-05-01T10:00:00Z",
               "issued_at": "2024-06-01T08:00:00Z", "entry": "index.html",
               # Addresses as uploaded, blanks and all: they go out percent-encoded.
               "files": [{"path": p, "size": len(body.encode()), "md5": hashlib.md5(body.encode()).hexdigest(),
                          "url": f"{server.base}/{p}"} for p, body in FILES.items()]}
    r = subprocess.run([os.path.join(BUILD, "tools", "tamsket-harness"), "--data", ctx.home.app_data, "--lab-ca", ca,
                        "duzivev_lab_download", json.dumps({"package": package})],
                       capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    lines = r.stdout.splitlines()
    check(lines and lines[-1].startswith("ok "), f"the lab downloaded: {r.stdout} {r.stderr}")
    progress = [line for line in lines if line.startswith("event duzivev-lab-progress ")]
    check_eq(len(progress), len(FILES), f"one progress event per file: {lines}")
    check_eq(sorted(server.requests), sorted(f"/{p.replace(' ', '%20')}" for p in FILES), "files fetched")
    return json.loads(lines[-1][3:])


OPEN_FRAME = ("const done = arguments[arguments.length - 1];"
              "const f = document.createElement('iframe'); f.src = arguments[0];"
              "f.onload = () => done('loaded'); f.onerror = () => done('error');"
              "document.body.appendChild(f);")


@test("labs")
def an_installed_lab_runs_in_a_frame_without_the_bridge(ctx):
    info = install_lab(ctx)
    check_eq((info["lab_id"], info["entry"], info["file_count"]), (LAB_ID, "index.html", len(FILES)), "installed lab")
    lab_dir = os.path.join(ctx.home.app_data, "duzivev_labs_v2", str(LAB_ID))
    stored = b"".join(open(os.path.join(lab_dir, n), "rb").read() for n in os.listdir(lab_dir))
    check(b"lab script ran" not in stored, "the installed files are sealed, not plain")

    d = ctx.driver
    check_eq(d.execute_async(OPEN_FRAME, f"ovxlab://localhost/{LAB_ID}/"), "loaded", "the lab frame loads")
    d.switch_to_frame(d.find("iframe"))
    check_eq(d.execute("return location.href"), f"ovxlab://localhost/{LAB_ID}/", "the frame's address")
    wait_until(lambda: d.execute("return document.getElementById('status').textContent") == "lab script ran",
               what="the lab's script to run")
    check_eq(d.execute("return getComputedStyle(document.getElementById('status')).color"), "rgb(1, 2, 3)",
             "the lab's style sheet (a path with a space) applies")
    check_eq(d.execute("return document.title"), "Circuit lab", "the lab page's title")
    # The query never names a lab file, even when it holds a lab's path.
    statuses = d.execute_async("const done = arguments[arguments.length - 1];"
                               "Promise.all(arguments[0].map(u => fetch(u).then(r => r.status, e => 'error: ' + e)))"
                               ".then(done);",
                               [f"ovxlab://localhost?x=/{LAB_ID}/js/lab.js", f"ovxlab://localhost/?x=/{LAB_ID}/js/lab.js",
                                f"ovxlab://localhost/{LAB_ID}/js/lab.js?x=/1/a.js"])
    check_eq(statuses, [404, 404, 200], "lab files by path only, never by query")
    report = wait_until(lambda: d.execute("const t = document.getElementById('bridge').textContent;"
                                          "return t === 'untried' ? null : JSON.parse(t)"),
                        what="the lab's bridge attempt")
    check_eq(report["internals"], "undefined", "the lab gets no bridge object")
    check(report["parent"].startswith("blocked"), f"the application page's bridge is out of reach: {report}")
    check(report["handler"] in ("none", {"err": REFUSED}), f"a raw message from the lab is refused: {report}")
    d.switch_to_parent()
    check_eq(d.invoke("get_platform"), {"ok": "linux"}, "the application page still has the bridge")



@test("labs", program=WEB_PROGRAM)
def the_library_lists_a_downloaded_lab_and_the_viewer_runs_it(ctx):
    install_lab(ctx)
    FakeServer(ctx)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    d.get("tamsket://localhost/app/virtual_labs/")
    wait_for_route(d, "/app/virtual_labs/")
    listed = find_when_shown(d, f'.labs-duzivev .lab-card[data-lab="{LAB_ID}"]')
    check("Circuit lab" in d.execute("return arguments[0].textContent", listed),
          "the lab store's copy is listed under its name")
    check("Duzivev labs" in d.execute("return document.querySelector('.labs-duzivev').textContent"),
          "in the section of downloaded labs")

    d.get(f"tamsket://localhost/virtual_labs/view/?duzivev={LAB_ID}")
    wait_for_route(d, f"/virtual_labs/view/?duzivev={LAB_ID}")
    frame = find_when_shown(d, "iframe.lab-frame")
    check_eq(d.execute("return arguments[0].getAttribute('src')", frame), f"ovxlab://localhost/{LAB_ID}/index.html",
             "the viewer frames the device copy")
    check_eq(d.execute("return document.querySelector('.lab-viewer-name').textContent"), "Circuit lab", "the viewer's title")
    d.switch_to_frame(frame)
    wait_until(lambda: d.execute("return document.getElementById('status').textContent") == "lab script ran",
               what="the lab's script to run in the viewer")
    d.switch_to_parent()
    d.screenshot(ctx.artifact("lab-viewer.png"))
