"""The Debian package as a user meets it, on a machine it may install into (CI's, as root):
build/tamsket_1.0.10_amd64.deb passes lintian and desktop-file-validate, installs with apt,
starts from its desktop entry on the sign-in page and says it is the deb package of 1.0.10;
the updater refuses a package whose signature does not verify, installs the signed 1.0.11
through dpkg, and the program restarted through its process plug-in is 1.0.11; a purge leaves
none of the package's files. Run under a virtual display and a session bus (scripts/test's
package stage). Prints "N passed, N failed"."""
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

import inspector

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from harness import check, check_eq, wait_until  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build")
RELEASE = os.path.join(BUILD, "tamsket_1.0.10_amd64.deb")
UPDATE = os.path.join(BUILD, "tamsket_1.0.11_amd64.deb")
UPDATER = os.path.join(BUILD, "tests", "package", "update-through-dpkg")
APP_ID = "com.tamsket.app"
ENTRY = f"/usr/share/applications/{APP_ID}.desktop"
DESCRIPTION = "Tamsket - AI-Powered Learning Management System"


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def installed_version():
    r = run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}${Version}", "tamsket"])
    return r.stdout[3:] if r.returncode == 0 and r.stdout.startswith("ii ") else None


def known_to_dpkg():
    return run(["dpkg-query", "-W", "tamsket"]).returncode == 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is a PNG")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    with open(path) as f:
        lines = f.read().splitlines()
    check_eq(lines[0], "[Desktop Entry]", f"{path}'s group")
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


class Program:
    """The installed program started as the desktop entry says, with a private HOME and XDG
    folders, its web view's inspector on a loopback port."""

    def __init__(self, tmp):
        self.port = free_port()
        entry = desktop_entry(ENTRY)
        self.argv = shlex.split(entry["Exec"])
        home = os.path.join(tmp, "home")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"), NO_AT_BRIDGE="1",
                   WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{self.port}")
        for d in ("data", "config", "cache", "run"):
            os.makedirs(os.path.join(home, d), mode=0o700, exist_ok=True)
        self.log = open(os.path.join(tmp, "program.log"), "ab")
        self.proc = subprocess.Popen(self.argv, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.page = None

    def sign_in_page(self):
        """The page, once it shows the sign-in page."""
        if self.page:
            self.page.close()
        self.page, _, _ = inspector.connect(self.port, "tamsket://localhost/sign_in/", timeout=90)
        wait_until(lambda: self.page.evaluate(
            "(() => { const h = document.querySelector('h1'); return h && h.textContent })()") == "Sign In",
            timeout=60, what="the Sign In heading")
        check_eq(self.page.evaluate("document.title"), "Sign In | Tamsket", "the page's title")
        return self.page

    def stop(self):
        if self.page:
            self.page.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def png_rgba(path):
    """The RGBA bytes of a PNG as scripts/make-icons writes it (8-bit RGBA, rows unfiltered)."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = png_size(path)
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, stride = zlib.decompress(idat), width * 4 + 1
    check(all(raw[y * stride] == 0 for y in range(height)), f"{path}: unfiltered rows")
    return b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))


def window_icon():
    """The main window's first _NET_WM_ICON image as RGBA bytes: (width, height, bytes)."""
    out = run(["xwininfo", "-root", "-tree"]).stdout
    m = re.search(r'(0x[0-9a-f]+) "Tamsket - AI-Powered Learning Platform"', out)
    check(m, "the program's window")
    values = run(["xprop", "-id", m.group(1), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"]).stdout.split("=", 1)[1]
    numbers = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", values)]
    width, height = numbers[0], numbers[1]
    argb = numbers[2:2 + width * height]
    return width, height, b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)) for p in argb)


def window_classes():
    """WM_CLASS of every window titled as the program's main window."""
    out = run(["xwininfo", "-root", "-tree"]).stdout
    return re.findall(r'"Tamsket - AI-Powered Learning Platform": \("([^"]*)" "([^"]*)"\)', out)


CASES = []


def case(fn):
    CASES.append(fn)
    return fn


@case
def the_package_passes_lintian_and_its_desktop_entry_validates(state):
    for deb in (RELEASE, UPDATE):
        r = run(["lintian", "--no-tag-display-limit", deb])
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        check(r.returncode == 0 and not errors, f"lintian {os.path.basename(deb)}: {r.returncode}\n{r.stdout}{r.stderr}")
    tree = os.path.join(state["tmp"], "tree")
    subprocess.run(["dpkg-deb", "-x", RELEASE, tree], check=True)
    entry = os.path.join(tree, ENTRY.lstrip("/"))
    r = run(["desktop-file-validate", entry])
    check(r.returncode == 0 and "error:" not in r.stdout, f"desktop-file-validate: {r.stdout}{r.stderr}")
    fields = desktop_entry(entry)
    for key, want in (("Exec", "tamsket"), ("Icon", APP_ID), ("Categories", "Education;Development;"),
                      ("Type", "Application"), ("StartupWMClass", "Tamsket")):
        check_eq(fields.get(key), want, f"the desktop entry's {key}")
    for size in (32, 128, 256):
        icon = os.path.join(tree, f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
        check_eq(png_size(icon), (size, size), f"the {size} px icon")
    check(os.access(os.path.join(tree, "usr/bin/tamsket"), os.X_OK), "/usr/bin/tamsket")

    def field(deb, name):
        return run(["dpkg-deb", "-f", deb, name]).stdout.rstrip("\n")
    check_eq(field(RELEASE, "Package"), "tamsket", "Package")
    check_eq(field(RELEASE, "Version"), "1.0.10", "Version")
    check_eq(field(UPDATE, "Version"), "1.0.11", "the update's Version")
    check_eq(field(RELEASE, "Maintainer"), "Tamsket Learning <support@tamsket.com>", "Maintainer")
    check(DESCRIPTION in field(RELEASE, "Description"), f"the Description holds {DESCRIPTION!r}")
    depends = field(RELEASE, "Depends")
    for lib in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
        check(re.search(rf"(^|, ){re.escape(lib)}( |,|$)", depends), f"Depends names {lib}: {depends}")


@case
def apt_installs_the_release_package(state):
    check(not known_to_dpkg(), "tamsket was already on this machine; the test installs and purges it itself")
    r = run(["apt-get", "install", "-y", "-q", "./build/tamsket_1.0.10_amd64.deb"], cwd=ROOT,
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    state["installed"] = True
    check(r.returncode == 0, f"apt-get install: {r.returncode}\n{r.stdout[-2000:]}{r.stderr[-2000:]}")
    check_eq(installed_version(), "1.0.10", "the installed version")
    state["files"] = [line for line in run(["dpkg", "-L", "tamsket"]).stdout.splitlines()
                      if os.path.isfile(line) or os.path.islink(line)]
    check("/usr/bin/tamsket" in state["files"], f"the package's files: {state['files']}")


@case
def started_from_its_desktop_entry_it_is_the_deb_package_of_1_0_10(state):
    program = state["program"] = Program(state["tmp"])
    check_eq(program.argv, ["tamsket"], "the entry's Exec")
    page = program.sign_in_page()
    check_eq(page.invoke("plugin:app|bundle_type"), {"ok": "deb"}, "bundle_type")
    check_eq(page.invoke("plugin:app|version"), {"ok": "1.0.10"}, "version")
    check_eq(page.invoke("plugin:app|identifier"), {"ok": APP_ID}, "identifier")
    # The dock groups the window with its entry.
    check_eq(wait_until(window_classes, timeout=60, what="the program's window"), [("tamsket", "Tamsket")], "the window's class")
    # Its icon is the package's picture.
    width, height, pixels = window_icon()
    check_eq((width, height), (32, 32), "the window icon's size")
    check(pixels == png_rgba(f"/usr/share/icons/hicolor/32x32/apps/{APP_ID}.png"), "the window icon is the 32 px icon")


@case
def a_package_whose_signature_does_not_verify_is_never_installed(state):
    r = run([UPDATER, UPDATE, "bad-signature"], timeout=300)
    check(r.returncode == 0, f"update-through-dpkg: {r.stdout}{r.stderr}")
    check("refused the update was not installed: " in r.stdout, f"the refusal: {r.stdout}")
    check_eq(installed_version(), "1.0.10", "the installed version")
    check_eq(state["program"].page.invoke("plugin:app|version"), {"ok": "1.0.10"}, "the running program's version")


@case
def the_signed_update_installs_through_dpkg_and_the_restarted_program_is_1_0_11(state):
    program = state["program"]
    r = run([UPDATER, UPDATE, "signed"], timeout=600)
    check(r.returncode == 0 and r.stdout.strip().endswith("ok"), f"update-through-dpkg: {r.stdout}{r.stderr}")
    check_eq(installed_version(), "1.0.11", "the installed version")
    pid = program.proc.pid

    # The same process runs the installed file; until the restart /proc names the replaced one
    # "(deleted)".
    def restarted():
        try:
            return os.readlink(f"/proc/{pid}/exe") == "/usr/bin/tamsket"
        except OSError:
            return False
    check(not restarted(), "the running program's file was replaced by the install")
    # The page restarts the program after an update, as the interface does.
    program.page.start("window.__TAMSKET_INTERNALS__.invoke('plugin:process|restart', {})")
    program.page.close()
    program.page = None
    wait_until(restarted, timeout=60, what="the program to run the installed file again")
    page = program.sign_in_page()
    check_eq(page.invoke("plugin:app|version"), {"ok": "1.0.11"}, "version after the restart")
    check_eq(page.invoke("plugin:app|bundle_type"), {"ok": "deb"}, "bundle_type after the restart")
    check(program.proc.poll() is None, "the same process runs on")
    program.stop()
    state.pop("program")


@case
def a_purge_leaves_none_of_its_files(state):
    check(state.get("files"), "the package's files were listed at the install")
    r = run(["apt-get", "purge", "-y", "-q", "tamsket"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    check(r.returncode == 0, f"apt-get purge: {r.stdout[-2000:]}{r.stderr[-2000:]}")
    state["installed"] = False
    check(not known_to_dpkg(), "dpkg still knows tamsket")
    left = [f for f in state["files"] + ["/usr/bin/tamsket", ENTRY] if os.path.lexists(f)]
    check_eq(left, [], "files left after the purge")


def main():
    if os.geteuid() != 0:
        print("tests/package/run.py installs into the system: run it as root (CI does)", file=sys.stderr)
        return 2
    for path in (RELEASE, UPDATE, UPDATER):
        if not os.path.exists(path):
            print(f"{path} is missing: run scripts/package, scripts/package --test-version 1.0.11 and build "
                  "the target update-through-dpkg first", file=sys.stderr)
            return 2
    state = {"tmp": tempfile.mkdtemp(prefix="tamsket-package-")}
    passed = failed = 0
    try:
        for fn in CASES:
            start = time.monotonic()
            try:
                fn(state)
                passed += 1
                print(f"PASS package.{fn.__name__} ({time.monotonic() - start:.1f}s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL package.{fn.__name__}\n{traceback.format_exc()}", flush=True)
                if fn.__name__ == "apt_installs_the_release_package":
                    break  # nothing after it has a package to work with
    finally:
        if "program" in state:
            state["program"].stop()
        # Only what this run installed: a tamsket that was here before is left alone.
        if state.get("installed"):
            run(["apt-get", "purge", "-y", "-q", "tamsket"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        log = os.path.join(state["tmp"], "program.log")
        if failed and os.path.exists(log):
            with open(log, errors="replace") as f:
                print("-- program output (last lines):\n" + "".join(f.readlines()[-40:]), flush=True)
        shutil.rmtree(state["tmp"], ignore_errors=True)
    print(f"{passed} passed, {failed} failed", flush=True)
    return 0 if failed == 0 and passed == len(CASES) else 1


if __name__ == "__main__":
    sys.exit(main())
