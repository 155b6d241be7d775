"""Helpers of the suites that drive the web interface's test export in the real program: the
fake platform server on the export's baked-in port, and the pages' console as the program
prints it (automation builds write console messages to standard output, which WebKitWebDriver
passes into the driver log)."""
import base64
import json
import os
import re
import subprocess

from harness import ROOT, check, check_eq, wait_until
from webdriver import WebDriverError

FAKE_SERVER = os.path.join(ROOT, "tests", "e2e", "fake_server.mjs")
CONSOLE_LINE = re.compile(r"^(?:\S*:\d+:\d+: )?CONSOLE (.*)$")


class FakeServer:
    """web/test/fake-server on the port recorded in web/out-test.json; stopped with the test."""

    def __init__(self, ctx):
        self.proc = subprocess.Popen(["node", FAKE_SERVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        ctx.on_close(self.close)
        line = self.proc.stdout.readline()
        check(line, "the fake platform server started (is the port of web/out-test.json free?)")
        info = json.loads(line)
        self.origin = info["origin"]
        self.api_base = info["apiBase"]

    def log(self):
        """The requests received so far: method, path, query, authorization, body."""
        self.proc.stdin.write("log\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def route(self, key, status=200, body=None, raw=None, type=None):
        """Answers "METHOD /path" with `body` as JSON, or with the bytes `raw` as `type`."""
        answer = {"key": key, "status": status}
        if raw is None:
            answer["body"] = body
        else:
            answer.update(base64=base64.b64encode(raw).decode(), type=type)
        self.proc.stdin.write(f"route {json.dumps(answer)}\n")
        self.proc.stdin.flush()
        check(self.proc.stdout.readline().strip() == "{}", f"the fake server took the answer for {key}")

    def requests(self, method, path):
        return [r for r in self.log() if r["method"] == method and r["path"] == path]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Console:
    """The console lines the program printed for this test, read from the driver log."""

    def __init__(self, ctx):
        self.path = ctx.driver_log
        # The log is kept across runs: only what this test's program prints counts.
        self.start = os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def lines(self):
        """Console lines: "[SOURCE:LINE:COLUMN: ]CONSOLE [KIND ]LEVEL MESSAGE"."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self.start)
                text = f.read().decode(errors="replace")
        except FileNotFoundError:
            return []
        return [line for line in text.splitlines() if CONSOLE_LINE.match(line)]

    def problems(self):
        """Errors, and refused loads (policy violations are reported as security errors)."""
        out = []
        for line in self.lines():
            words = CONSOLE_LINE.match(line).group(1).split(" ", 2)
            if "ERROR" in words[:2] or words[0] == "SECURITY":
                out.append(line)
        return out

    def wait_for(self, text, timeout=20):
        return wait_until(lambda: [line for line in self.lines() if text in line], timeout=timeout,
                          what=f"a console line with {text!r}")


def sign_in(d, email, password, home):
    """Signs in through the sign-in page and waits for the user's home route."""
    wait_for_route(d, "/sign_in/")
    d.send_keys(find_when_shown(d, "#username"), email)
    d.send_keys(find_when_shown(d, "#password"), password)
    d.click(d.find("button[type=submit]"))
    wait_for_route(d, home)


def execute_between_navigations(d, script):
    """Runs a page script; None while the driver answers "unknown error" because a navigation
    (such as the page replacing its own address) is committing."""
    try:
        return d.execute(script)
    except WebDriverError as e:
        if e.error != "unknown error":
            raise
        return None


def wait_for_route(d, path, timeout=30):
    """Waits until the page is at tamsket://localhost{path} and done loading."""
    want = f"tamsket://localhost{path}"

    def there():
        try:
            return d.url() == want and execute_between_navigations(d, "return document.readyState") == "complete"
        except WebDriverError as e:
            # the driver answers "unknown error" for a moment while a start-up navigation commits
            if e.error != "unknown error":
                raise
            return False
    try:
        wait_until(there, timeout=timeout, what=f"the page {want}")
    except AssertionError:
        try:
            where = d.url()
        except Exception as e:  # the driver itself may be what hangs
            where = f"unknown ({e})"
        raise AssertionError(f"timed out waiting for the page {want}; the page is at {where}") from None


POLICY_WATCH = ("window.__e2eViolations = [];"
                "document.addEventListener('securitypolicyviolation',"
                " e => window.__e2eViolations.push(e.violatedDirective + ' ' + e.blockedURI));")


def find_when_shown(d, css, timeout=30):
    """The first element matching `css`, once the page has rendered one."""
    return wait_until(lambda: d.find_all(css), timeout=timeout, what=f"an element {css!r}")[0]


def boot_lines(ctx):
    """The lines of boot-report.log in the program's data folder."""
    try:
        with open(os.path.join(ctx.home.app_data, "boot-report.log")) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def click_button(d, name):
    """Clicks the first button whose text or label is `name`, once the page shows one."""
    wait_until(lambda: d.execute(
        "const b = [...document.querySelectorAll('button')].find(b => !b.disabled &&"
        " (b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0]));"
        "if (b) b.click(); return !!b", name), timeout=30, what=f"a button {name!r}")


def saved_download(ctx, d, name, timeout=30, toast=None):
    """Waits for the export's one toast (the page's own text, else "Saved NAME to Downloads.")
    and gives the file's bytes from the Downloads folder of the test's HOME."""
    toast = toast or f"Saved {name} to Downloads."
    wait_until(lambda: d.execute("const t = document.getElementById('toast-root');"
                                 "return !!t && t.textContent.includes(arguments[0])", toast),
               timeout=timeout, what=f"the toast {toast!r}")
    path = os.path.join(ctx.home.home, "Downloads", name)
    check(os.path.isfile(path), f"{path} is saved (Downloads holds {sorted(os.listdir(os.path.dirname(path)))})")
    with open(path, "rb") as f:
        return f.read()


# A kind of file the interface never hands out, saved through the page's bridge.
SAVE_REFUSED_KIND = ("const done = arguments[arguments.length - 1];"
                     "window.__TAMSKET_INTERNALS__.invoke('save_to_downloads', {fileName: 'page.html', base64Data: btoa('<p>')})"
                     ".then(p => done(['saved', p]), e => done(['refused', String(e)]));")


def check_refused_kind(ctx, d):
    check_eq(d.execute_async(SAVE_REFUSED_KIND), ["refused", "That kind of file can't be saved."], "an .html file is refused")
    check(not os.path.exists(os.path.join(ctx.home.home, "Downloads", "page.html")), "nothing saved for the refused kind")
