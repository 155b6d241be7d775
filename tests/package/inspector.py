"""A client of the web view's remote inspector (standard library only): the released program
keeps the web inspector on and allows no WebDriver session, so the package tests reach its
page this way. The program is started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT (the
web view's own setting); the server lists the inspectable pages and opens a WebSocket to each."""
import base64
import json
import os
import re
import socket
import struct
import time
import urllib.request


def targets(port):
    """[(title, url, socket path)] of the pages the inspector server lists."""
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5) as r:
        page = r.read().decode()
    found = re.findall(r'<div class="targetname">(.*?)</div><div class="targeturl">(.*?)</div>.*?'
                       r"ws=' \+ window\.location\.host \+ '(/socket/\d+/\d+/WebPage)'", page)
    return [(title, url, path) for title, url, path in found]


class Page:
    """One page's inspector connection; `invoke` runs a command through the page's bridge."""

    def __init__(self, port, path, timeout=30):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            self.buf += chunk
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(f"no WebSocket: {head[:200]!r}")
        self.next_id = 1
        self.target = None
        while self.target is None:
            m = self._receive()
            if m.get("method") == "Target.targetCreated" and m["params"]["targetInfo"]["type"] == "page":
                self.target = m["params"]["targetInfo"]["targetId"]

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def _send(self, text):
        data, mask = text.encode(), os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _take(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def _receive(self):
        message = b""
        while True:
            b0, b1 = self._take(2)
            n = b1 & 0x7F
            if n == 126:
                n, = struct.unpack(">H", self._take(2))
            elif n == 127:
                n, = struct.unpack(">Q", self._take(8))
            if b1 & 0x80:
                self._take(4)  # a server does not mask; read past it all the same
            payload, opcode = self._take(n), b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("the inspector closed the connection")
            if opcode in (9, 10):
                continue
            message += payload
            if b0 & 0x80:
                return json.loads(message)

    def _call(self, method, params):
        """One command to the page's target; its result."""
        inner_id, self.next_id = self.next_id, self.next_id + 1
        inner = json.dumps({"id": inner_id, "method": method, "params": params})
        self._send(json.dumps({"id": inner_id, "method": "Target.sendMessageToTarget",
                               "params": {"targetId": self.target, "message": inner}}))
        while True:
            m = self._receive()
            if m.get("method") != "Target.dispatchMessageFromTarget":
                continue
            reply = json.loads(m["params"]["message"])
            if reply.get("id") == inner_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, a promise awaited."""
        r = self._call("Runtime.evaluate", {"expression": f"Promise.resolve(({expression}))", "returnByValue": False})
        if r.get("wasThrown"):
            raise RuntimeError(f"{expression}: {r['result']}")
        r = self._call("Runtime.awaitPromise", {"promiseObjectId": r["result"]["objectId"], "returnByValue": True})
        if r.get("wasThrown"):
            raise RuntimeError(f"{expression}: {r['result']}")
        return r["result"].get("value")

    def start(self, expression):
        """Runs an expression without waiting for its answer (one that ends the page, say)."""
        inner_id, self.next_id = self.next_id, self.next_id + 1
        inner = json.dumps({"id": inner_id, "method": "Runtime.evaluate", "params": {"expression": expression}})
        self._send(json.dumps({"id": inner_id, "method": "Target.sendMessageToTarget",
                               "params": {"targetId": self.target, "message": inner}}))

    def invoke(self, command, args=None):
        """{"ok": value} or {"err": text}, as the page's bridge answers."""
        return self.evaluate(
            "window.__TAMSKET_INTERNALS__.invoke(%s, %s).then(v => ({ok: v === undefined ? null : v}), e => ({err: e}))"
            % (json.dumps(command), json.dumps(args or {})))


def connect(port, url_part, timeout=60):
    """The page whose address holds `url_part`, once the program lists it."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            for title, url, path in targets(port):
                if url_part in url:
                    return Page(port, path), title, url
        except (OSError, ConnectionError) as e:
            last = e
        time.sleep(0.2)
    raise AssertionError(f"no inspectable page at {url_part} within {timeout} s ({last})")
