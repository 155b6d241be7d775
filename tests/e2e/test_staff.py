"""Staff report pages in the real program: a student's saved web project is shown in the lab's
sandboxed preview, where its script reaches neither the page's token nor the bridge through
`window` or `parent`, so no command of it gets to the program; the page keeps its own bridge. The
window's close button reaches an editor holding unsaved work as its leave question."""
import ctypes
import json
import os

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from test_shell import titled_windows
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


def ask_window_to_close(window_id):
    """Sends the window the close request its title bar's button sends (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL("libX11.so.6")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    check(dpy, "the test reaches the display")
    try:
        ev = Event()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window_id
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        check(x11.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(ev)) != 0, "close request sent")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


CLOSE_PROBE = """
const [url] = arguments;
// added after the page's own listener, so it sees whether the page asked; a beacon outlives the page
window.addEventListener('beforeunload', (e) => {
  navigator.sendBeacon(url + (e.defaultPrevented ? '?asked=1' : '?asked=0'), '');
});
"""


@test("staff", program=WEB_PROGRAM)
def closing_the_window_with_unsaved_work_asks(ctx):
    fake = FakeServer(ctx)
    d = ctx.driver
    sign_in(d, "admin@example.test", "admin-pass", "/panel/")
    d.get("tamsket://localhost/test/view/")
    d.click(find_when_shown(d, "[aria-label='Edit title and description']"))
    d.send_keys(find_when_shown(d, "input[aria-label='Test title']"), "Half-written quiz")
    typed = "return document.querySelector(\"input[aria-label='Test title']\").value"
    wait_until(lambda: "Half-written quiz" in d.execute(typed), what="the typed title")
    d.execute(CLOSE_PROBE, fake.api_base + "/close-probe")
    [line] = titled_windows()
    ask_window_to_close(int(line.split()[0], 16))
    # The close button reaches the page as its leave question (under automation the web view
    # answers the question itself, so the window then closes).
    probe = wait_until(lambda: [r for r in fake.log() if r["path"].endswith("/close-probe")], timeout=30,
                       what="the page to be asked before the window closes")
    check_eq(probe[0]["query"], {"asked": "1"}, "the page's leave question on the close")
