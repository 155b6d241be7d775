"""Test registry and runner for the end-to-end suites: each test gets a fresh program with
its own HOME and XDG folders, driven through WebKitWebDriver."""
import ctypes
import os
import re
import struct
import subprocess
import shutil
import tempfile
import time
import traceback
import zlib

from webdriver import Driver

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("TAMSKET_E2E_BUILD", os.path.join(ROOT, "build", "e2e"))
RELEASE = os.path.join(ROOT, "build", "tamsket")
ARTIFACTS = os.environ.get("TAMSKET_E2E_ARTIFACTS", os.path.join(ROOT, "build", "e2e-artifacts"))
APP_ID = "com.tamsket.app.automation"
# The automation program packing the web interface's test export (see tests/e2e/run.sh).
WEB_PROGRAM = os.path.join(BUILD, "web", "tamsket")

SUITES = {}


def test(suite, program=None):
    """Registers a test of `suite`; `program` is the executable it drives (default: the
    automation build with the fixture site)."""
    def register(fn):
        fn.program = program
        SUITES.setdefault(suite, []).append(fn)
        return fn
    return register


class Home:
    """A private HOME with XDG folders; removed afterwards unless kept for a failure."""

    def __init__(self, name):
        self.root = tempfile.mkdtemp(prefix=f"tamsket-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.data = os.path.join(self.root, "data")
        self.config = os.path.join(self.root, "config")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "run")
        for d in (self.home, self.data, self.config, self.cache, self.runtime):
            os.makedirs(d, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=self.config,
                        XDG_CACHE_HOME=self.cache, XDG_RUNTIME_DIR=self.runtime, NO_AT_BRIDGE="1")
        self.app_data = os.path.join(self.data, APP_ID)
        self.app_config = os.path.join(self.config, APP_ID)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Context:
    def __init__(self, name, program=None):
        self.name = name
        self.home = Home(name)
        self.program = program or os.path.join(BUILD, "tamsket")
        self._driver = None
        self._cleanups = []

    def on_close(self, fn):
        """Runs `fn` when the test ends, after the program was closed (last added first)."""
        self._cleanups.append(fn)

    @property
    def driver_log(self):
        return os.path.join(ARTIFACTS, f"{self.name}.driver.log")

    def restart(self):
        """Closes the program and waits for its windows to go; the next use starts it again
        with the same folders."""
        if self._driver is not None:
            self._driver.close()
            self._driver = None
        wait_until(lambda: not program_windows(), timeout=20, what="the program's windows to close")

    @property
    def driver(self):
        if self._driver is None:
            self._driver = Driver(self.program, self.home.env, self.driver_log)
            self._driver.set_script_timeout(30000)
            wait_until(lambda: self._driver.execute("return document.readyState") == "complete")
        return self._driver

    def artifact(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        return os.path.join(ARTIFACTS, f"{self.name}.{name}")

    def close(self):
        if self._driver is not None:
            self._driver.close()
        # The next test starts on an empty screen.
        wait_until(lambda: not program_windows(), timeout=20, what="the program's windows to close")
        while self._cleanups:
            self._cleanups.pop()()
        self.home.remove()


def descendants(pid):
    """The pids of `pid`'s process tree, itself excluded."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # the name may hold spaces and parentheses; the parent follows its last ')'
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def dump_stacks(ctx):
    """After a failure: every thread's stack of the program and its web processes goes to an
    artifact, and each main thread's top frames to the output, so a hang shows where it waits."""
    if ctx._driver is None or shutil.which("gdb") is None:
        return
    path = ctx.artifact("stacks.txt")
    with open(path, "w") as out:
        for pid in descendants(ctx._driver.proc.pid):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    name = f.read().strip()
            except OSError:
                continue
            try:
                trace = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                                        "-ex", "thread apply all bt 40"],
                                       capture_output=True, text=True, timeout=90).stdout
            except subprocess.TimeoutExpired:
                trace = "(gdb did not answer in 90 s)"
            out.write(f"==== {name} {pid}\n{trace}\n")
            threads = trace.split("\nThread ")
            main = next((t for t in threads if t.startswith("1 ")), "")
            frames = [line for line in main.splitlines() if line.startswith("#")][:25]
            print(f"-- main thread of {name} ({pid}):\n" + "\n".join(frames), flush=True)
    print(f"every thread's stack: {path}", flush=True)


def program_windows():
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if '("tamsket" "Tamsket")' in line]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def screen_pixels():
    """The program's main window as the display shows it, what a user sees (a WebDriver screenshot
    is the web view drawing itself once more on request): (width, height, rows of RGB bytes)."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s*(0x[0-9a-f]+) .*\(\"tamsket\" \"Tamsket\"\)\s+(\d+)x(\d+)", line)
        if m:
            found.append((int(m[2]) * int(m[3]), int(m[1], 16), int(m[2]), int(m[3])))
    check(found, "the program has a window on the display")
    _, window, width, height = max(found)
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    check(display, "the display opens")
    try:
        image = x11.XGetImage(display, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        check(image, "the window's pixels are readable")
        im = image.contents
        check(im.bits_per_pixel == 32 and im.byte_order == 0, f"32-bit little-endian pixels ({im.bits_per_pixel}, {im.byte_order})")
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        stride = im.bytes_per_line
        x11.XFree(im.data)
        x11.XFree(image)
    finally:
        x11.XCloseDisplay(display)
    rows = []
    for y in range(height):
        line = data[y * stride:y * stride + width * 4]  # B, G, R, unused
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return width, height, rows


def png_bytes(width, height, rows, level=6):
    """An 8-bit RGB PNG of rows of RGB bytes."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b""))


def write_png(path, width, height, rows):
    """Writes rows of RGB bytes as an 8-bit RGB PNG."""
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rows, level=1))
    return path


def start_window_manager(env):
    """Full screen and minimising need a window manager; the test runs one of its own on
    its display (stop it with terminate and wait)."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def running():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        return "window id" in out
    wait_until(running, what="the window manager")
    return wm


def wait_until(pred, timeout=20, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def check_eq(got, want, what):
    if got != want:
        raise AssertionError(f"{what}: got {got!r}, want {want!r}")


def run_suites(names):
    os.makedirs(ARTIFACTS, exist_ok=True)
    passed = failed = 0
    for suite in names:
        for fn in SUITES.get(suite, []):
            name = f"{suite}.{fn.__name__}"
            ctx = Context(name, fn.program)
            start = time.monotonic()
            try:
                fn(ctx)
                passed += 1
                print(f"PASS {name} ({time.monotonic() - start:.1f}s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {name}\n{traceback.format_exc()}", flush=True)
                try:
                    dump_stacks(ctx)
                except Exception:
                    traceback.print_exc()
            finally:
                try:
                    ctx.close()
                except Exception:
                    traceback.print_exc()
    print(f"{passed} passed, {failed} failed", flush=True)
    return failed == 0 and passed > 0


def read_png(path):
    """(width, height, bytes per pixel, unfiltered rows) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour in (2, 6) and body[12] == 0,
                  f"{path}: plain 8-bit RGB(A), got depth {depth} colour {colour} interlace {body[12]}")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    px = 4 if colour == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), width * px, [], bytearray(width * px)
    for y in range(height):
        filt, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - px] if i >= px else 0
            b, c = prev[i], prev[i - px] if i >= px else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, px, rows
