"""The web lab in the real program: the preview frame runs the learner's scripts under the shell's
policy, while it has no bridge and cannot reach the lab page, its storage or the bridge there.
The screenshot of the lab with the preview is kept. "Download project" leaves the package in the
Downloads folder, and a kind of file the interface never hands out is still refused."""
import io
import json
import zipfile

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from webapp import check_refused_kind, click_button, find_when_shown, saved_download, wait_for_route

PROBE = """
const results = [document.body.dataset.inline === 'yes' ? 'inline:ran' : 'inline:missing'];
const tries = {
  parent: () => parent.document.title,
  storage: () => localStorage.getItem('token'),
  bridge: () => parent.__TAMSKET_INTERNALS__.invoke('get_platform'),
  own: () => window.__TAMSKET_INTERNALS__.invoke('get_platform'),
};
for (const [name, f] of Object.entries(tries)) {
  try { f(); results.push(name + ':reached'); } catch (e) { results.push(name + ':blocked'); }
}
document.getElementById('r').textContent = results.join(' ');
"""
HTML = ('<title>Probe page</title><h1 style="color:#c00">Preview script ran</h1><pre id="r"></pre>'
        "<script>document.body.dataset.inline = 'yes';</script>")


def files_map(texts):
    return json.dumps({n: {"name": n, "value": texts.get(n, "")}
                       for n in ("index.html", "style.css", "style.scss", "script.js")})


@test("webdev", program=WEB_PROGRAM)
def the_preview_runs_scripts_but_reaches_neither_page_nor_bridge(ctx):
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    d.execute("localStorage.setItem('OVXWebDevAutosave', 'true'); localStorage.setItem('OVXWebDevCode', arguments[0]);",
              files_map({"index.html": HTML, "script.js": PROBE, "style.scss": "$c: #0a0; pre { color: $c; }"}))
    d.get("tamsket://localhost/virtual_labs/web/")
    wait_for_route(d, "/virtual_labs/web/")
    frame = find_when_shown(d, "iframe[title=editor-preview]")
    check_eq(sorted((d.execute("return document.querySelector('iframe[title=editor-preview]').sandbox.value") or "").split()),
             ["allow-forms", "allow-modals", "allow-popups", "allow-scripts"], "the frame's sandbox")
    d.switch_to_frame(frame)
    read = "const r = document.getElementById('r'); return r ? r.textContent : ''"
    text = wait_until(lambda: (lambda t: t if ":" in t else None)(d.execute(read)), timeout=30,
                      what="the probe's results in the preview")
    check_eq(text, "inline:ran parent:blocked storage:blocked bridge:blocked own:blocked", "what the preview's scripts reached")
    # The page shows before the Sass compiler has loaded; the compiled style follows.
    colour = "const r = document.getElementById('r'); return r ? getComputedStyle(r).color : ''"
    wait_until(lambda: d.execute(colour) == "rgb(0, 170, 0)", timeout=60, what="the compiled SCSS applied")
    again = wait_until(lambda: (lambda t: t if ":" in t else None)(d.execute(read)), timeout=30,
                       what="the probe's results once the style came")
    check_eq(again, text, "what the preview's scripts reached, once the style came")
    check_eq(d.execute("return typeof window.__TAMSKET_INTERNALS__"), "undefined", "no bridge in the frame")
    d.switch_to_parent()
    wait_until(lambda: d.execute("return document.title") == "Probe page", timeout=10, what="the preview's title on the page")
    d.screenshot(ctx.artifact("webdev.png"))
    check(d.execute("return typeof window.__TAMSKET_INTERNALS__.invoke") == "function", "the lab page keeps its bridge")

    click_button(d, "Download project")
    click_button(d, "Download")
    package = zipfile.ZipFile(io.BytesIO(saved_download(ctx, d, "Project Name.ovx", toast="Project downloaded successfully")))
    check_eq(sorted(package.namelist()), ["index.html", "script.js", "style.css", "style.scss"], "the package's files")
    check_eq(package.read("index.html").decode(), HTML, "the page in the package")
    check_refused_kind(ctx, d)
