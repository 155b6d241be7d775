"""Staff report pages in the real program: a student's saved web project is shown in the lab's
sandboxed preview, where its script reaches neither the page's token nor the bridge through
`window` or `parent`, so no command of it gets to the program; the page keeps its own bridge."""
import json
import os

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from webapp import FakeServer, find_when_shown, sign_in, wait_for_route

PROBE = """
const found = [];
const save = (b) => b.invoke('save_to_downloads', {fileName: 'probe.txt', base64Data: 'eA=='});
const tries = {
  storage: () => parent.localStorage.getItem('token'),
  parent: () => save(window.parent.__TAMSKET_INTERNALS__),
  top: () => save(top.__TAMSKET_INTERNALS__),
  own: () => save(window.__TAMSKET_INTERNALS__),
};
for (const [name, f] of Object.entries(tries)) {
  try { const v = f(); found.push(name + ':' + (v ? 'reached' : 'nothing')); } catch (e) { found.push(name + ':blocked'); }
}
document.getElementById('r').textContent = found.join(' ');
"""


@test("staff", program=WEB_PROGRAM)
def a_web_project_report_runs_without_the_bridge(ctx):
    fake = FakeServer(ctx)
    code = json.dumps({"index.html": '<h1>Student page</h1><pre id="r"></pre>', "style.css": "h1{color:#a00}", "script.js": PROBE})
    fake.route("GET /api/v1/web_dev/fetch_by_user", body={"data": [{"id": "wd-probe", "title": "Probe", "code": code}]})
    d = ctx.driver
    sign_in(d, "admin@example.test", "admin-pass", "/panel/")
    d.get("tamsket://localhost/panel/lab_reports/web_dev/?user=901&id=wd-probe")
    frame = find_when_shown(d, "iframe[title=editor-preview]")
    sandbox = (d.execute("return document.querySelector('iframe[title=editor-preview]').sandbox.value") or "").split()
    check("allow-scripts" in sandbox and "allow-same-origin" not in sandbox, f"the frame's sandbox: {sandbox}")
    d.switch_to_frame(frame)
    read = "const r = document.getElementById('r'); return r ? r.textContent : ''"
    text = wait_until(lambda: (lambda t: t if ":" in t else None)(d.execute(read)), timeout=30, what="the probe's results")
    check_eq(text, "storage:blocked parent:blocked top:blocked own:blocked", "what the project's script reached")
    d.switch_to_parent()
    check(d.execute("return typeof window.__TAMSKET_INTERNALS__.invoke") == "function", "the report page keeps its bridge")
    downloads = os.path.join(ctx.home.home, "Downloads")
    check(not os.path.exists(os.path.join(downloads, "probe.txt")), "no command of the project reached the program")
    d.screenshot(ctx.artifact("web-project-report.png"))
