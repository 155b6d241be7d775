"""A small W3C WebDriver client for the end-to-end tests (standard library only)."""
import base64
import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error
        self.message = message


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def default_stop_signals():
    """SIGINT and SIGQUIT at their defaults for the driver and the program it starts, however
    the suite was started: a shell's background job starts with both ignored, and the program
    keeps an inherited ignore."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


class Driver:
    """Starts WebKitWebDriver with `env` and opens one session on `binary`."""

    def __init__(self, binary, env, log_path, args=(), timeout=60):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                     stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=default_stop_signals)
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._request("GET", "/status", timeout=2)
                break
            except (OSError, WebDriverError):
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    self.close()
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)},
        }}}
        try:
            value = self._request("POST", "/session", caps, timeout=timeout)
        except Exception:
            self.close()
            raise
        self.session = value["sessionId"]

    def _request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                payload = json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            payload = json.loads(e.read() or b"{}")
            v = payload.get("value", {})
            raise WebDriverError(e.code, v.get("error"), v.get("message")) from None
        return payload.get("value")

    def cmd(self, method, path, body=None, timeout=60):
        return self._request(method, f"/session/{self.session}{path}", body, timeout)

    def get(self, url):
        return self.cmd("POST", "/url", {"url": url})

    def url(self):
        return self.cmd("GET", "/url")

    def title(self):
        return self.cmd("GET", "/title")

    def execute(self, script, *args):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=30):
        return self.cmd("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=timeout + 10)

    def set_script_timeout(self, ms):
        return self.cmd("POST", "/timeouts", {"script": ms})

    def window_rect(self):
        return self.cmd("GET", "/window/rect")

    def switch_to_frame(self, index_or_element):
        return self.cmd("POST", "/frame", {"id": index_or_element})

    def switch_to_parent(self):
        return self.cmd("POST", "/frame/parent", {})

    def find(self, css):
        return self.cmd("POST", "/element", {"using": "css selector", "value": css})

    def find_all(self, css):
        return self.cmd("POST", "/elements", {"using": "css selector", "value": css})

    @staticmethod
    def _element_id(element):
        return next(iter(element.values()))

    def send_keys(self, element, text):
        return self.cmd("POST", f"/element/{self._element_id(element)}/value", {"text": text})

    def click(self, element):
        return self.cmd("POST", f"/element/{self._element_id(element)}/click", {})

    def screenshot(self, path):
        png = base64.b64decode(self.cmd("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(png)
        return path

    def invoke(self, command, args=None, timeout=30):
        """Calls the bridge from the page: {'ok': value} or {'err': value}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__TAMSKET_INTERNALS__.invoke(arguments[0], arguments[1])"
            ".then(v => done({ok: v}), e => done({err: e}));",
            command, {} if args is None else args, timeout=timeout)

    def close(self):
        try:
            if getattr(self, "session", None):
                self._request("DELETE", f"/session/{self.session}", timeout=20)
        except Exception:
            pass
        self.session = None
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
