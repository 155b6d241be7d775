"""The Debian package as a user meets it, on a machine it may install into (CI's, as root):
build/tamsket_1.0.10_amd64.deb passes lintian, desktop-file-validate and appstreamcli, names
every component it embeds in its copyright file, installs with apt, starts from its desktop
entry on the sign-in page and says it is the deb package of 1.0.10; the updater refuses a
package whose signature does not verify, an older package offered as newer, a package of
another name, a file that is not a package and an update whose dependency is missing (apt
stays clean), tells a user without pkexec how to update by hand, installs the signed 1.0.11
through apt, and the program restarted through its process plug-in is 1.0.11; a purge leaves
none of the package's files. Run under a virtual display and a session bus (scripts/test's
package stage). Prints "N passed, N failed"."""
import json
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
import release

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from harness import check, check_eq, wait_until  # noqa: E402
import loopback_https  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build")
RELEASE = os.path.join(BUILD, "tamsket_1.0.10_amd64.deb")
UPDATE = os.path.join(BUILD, "tamsket_1.0.11_amd64.deb")
NEWER = os.path.join(BUILD, "tamsket_1.0.12_amd64.deb")
UPDATER = os.path.join(BUILD, "tests", "package", "update-through-apt")
# The key the test versions verify their updates against (tests/package/run.sh makes it).
RELEASE_KEY = os.path.join(BUILD, "package-tests", "release-key")
APP_ID = "com.tamsket.app"
ENTRY = f"/usr/share/applications/{APP_ID}.desktop"
DESCRIPTION = "Tamsket - AI-Powered Learning Management System"


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.rstrip("\n")


def repack(src, dest, **fields):
    """A copy of the package src with control fields replaced (or added); "Depends+" appends."""
    tree = dest + ".tree"
    shutil.rmtree(tree, ignore_errors=True)
    subprocess.run(["dpkg-deb", "-R", src, tree], check=True)
    control = os.path.join(tree, "DEBIAN", "control")
    with open(control) as f:
        lines = f.read().splitlines()
    for key, value in fields.items():
        key = key.replace("_", "-")
        if key.endswith("+"):
            key = key[:-1]
            lines = [f"{line}, {value}" if line.startswith(key + ": ") else line for line in lines]
        elif any(line.startswith(key + ": ") for line in lines):
            lines = [f"{key}: {value}" if line.startswith(key + ": ") else line for line in lines]
        else:
            lines.insert(1, f"{key}: {value}")
    with open(control, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-z1", "-b", tree, dest], check=True, capture_output=True)
    shutil.rmtree(tree)
    os.chmod(dest, 0o644)
    return dest


def release_tree(state):
    """The release package's files, unpacked once."""
    tree = os.path.join(state["tmp"], "tree")
    if not os.path.isdir(tree):
        subprocess.run(["dpkg-deb", "-x", RELEASE, tree], check=True)
    return tree


def update_through_apt(package, version, mode="signed", as_user=None):
    """The updater's road (tests/package/update_through_apt.cpp): "installed", or the refusal and
    whether the installer ran."""
    argv = [UPDATER, package, version, mode]
    if as_user:
        # A user who is not root, on a machine without pkexec: one that is here is hidden.
        hide = "mount --bind /dev/null /usr/bin/pkexec && " if os.path.exists("/usr/bin/pkexec") else ""
        argv = ["unshare", "--mount", "sh", "-c", hide + 'exec setpriv --reuid="$0" --regid="$0" --clear-groups -- "$@"',
                str(as_user)] + argv
    r = run(argv, timeout=600)
    check(r.returncode == 0, f"update-through-apt: {r.returncode}\n{r.stdout}{r.stderr}")
    lines = r.stdout.splitlines()
    if lines == ["installed"]:
        return "installed", None
    check(len(lines) == 2 and lines[0].startswith("refused "), f"update-through-apt: {r.stdout}{r.stderr}")
    return lines[0][len("refused "):], lines[1] == "installer ran"


def apt_is_clean():
    r = run(["apt-get", "check"])
    return r.returncode == 0 and "E:" not in r.stdout + r.stderr, r.stdout + r.stderr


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

    def __init__(self, tmp, wrap=()):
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
        # In a session of its own, as a desktop's launcher starts it: what an earlier program's
        # guardians end at their exit is never this one's group or session.
        self.proc = subprocess.Popen([*wrap, *self.argv], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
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
        r = run(["lintian", "--tag-display-limit", "0", "--info", deb])
        print(f"lintian {os.path.basename(deb)}: exit {r.returncode}\n{r.stdout}", flush=True)
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        check(r.returncode == 0 and not errors, f"lintian {os.path.basename(deb)}: {r.returncode}\n{r.stdout}{r.stderr}")
    tree = release_tree(state)
    entry = os.path.join(tree, ENTRY.lstrip("/"))
    r = run(["desktop-file-validate", entry])
    check(r.returncode == 0 and "error:" not in r.stdout, f"desktop-file-validate: {r.stdout}{r.stderr}")
    fields = desktop_entry(entry)
    for key, want in (("Exec", "tamsket"), ("Icon", APP_ID), ("Categories", "Education;ComputerScience;"),
                      ("Type", "Application"), ("StartupWMClass", "Tamsket")):
        check_eq(fields.get(key), want, f"the desktop entry's {key}")
    check("programming" in fields.get("Keywords", "").split(";"), f"the desktop entry's Keywords: {fields.get('Keywords')}")
    for size in (16, 24, 32, 48, 64, 128, 256):
        icon = os.path.join(tree, f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
        check_eq(png_size(icon), (size, size), f"the {size} px icon")
    check(os.access(os.path.join(tree, "usr/bin/tamsket"), os.X_OK), "/usr/bin/tamsket")
    check(os.access(os.path.join(tree, "usr/libexec/tamsket/install-update"), os.X_OK), "the update helper")
    check(os.path.exists(os.path.join(tree, f"usr/share/polkit-1/actions/{APP_ID}.install-update.policy")), "the polkit action")
    check(os.path.exists(os.path.join(tree, "usr/share/man/man1/tamsket.1.gz")), "the manual page")
    check_eq(field(RELEASE, "Package"), "tamsket", "Package")
    check_eq(field(RELEASE, "Version"), "1.0.10", "Version")
    check_eq(field(UPDATE, "Version"), "1.0.11", "the update's Version")
    check_eq(field(RELEASE, "Maintainer"), "Tamsket Learning <support@tamsket.com>", "Maintainer")
    check(DESCRIPTION in field(RELEASE, "Description"), f"the Description holds {DESCRIPTION!r}")
    depends = field(RELEASE, "Depends")
    for lib in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
        check(re.search(rf"(^|, ){re.escape(lib)}( |,|$)", depends), f"Depends names {lib}: {depends}")
    for pkg in ("pkexec", "fonts-noto-core", "fonts-droid-fallback"):
        check(re.search(rf"(^|, ){re.escape(pkg)}( |,|$)", field(RELEASE, "Recommends")), f"Recommends names {pkg}: {field(RELEASE, 'Recommends')}")
    # The history is kept: the update's changelog holds the release's entry below its own.
    log = run(["sh", "-c", f"dpkg-deb --fsys-tarfile {UPDATE} | tar -xO ./usr/share/doc/tamsket/changelog.gz | gunzip"]).stdout
    entries = re.findall(r"^tamsket \(([^)]+)\)", log, re.M)
    check(entries[:2] == ["1.0.11", "1.0.10"], f"the update's changelog entries: {entries}")


@case
def the_copyright_file_names_each_embedded_component(state):
    tree = release_tree(state)
    with open(os.path.join(tree, "usr/share/doc/tamsket/copyright")) as f:
        text = f.read()
    check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"), "DEP-5 header")
    named = set(re.findall(r"^Comment: embedded third-party component (\S+) (\S+)", text, re.M))
    with open(os.path.join(ROOT, "web", "package-lock.json")) as f:
        lock = json.load(f)
    missing = []
    for path, entry in lock["packages"].items():
        if path and not entry.get("dev") and not entry.get("devOptional") and not entry.get("link"):
            name = path.split("node_modules/")[-1]
            if (name, entry.get("version")) not in named:
                missing.append(f"{name} {entry.get('version')}")
    check_eq(missing, [], "embedded components the copyright file does not name")
    # TypeScript and the Node types are development packages whose files the export carries
    for name in ("react", "@mantine/core", "typescript", "@types/node", "sql.js", "pdfjs-dist", "next"):
        check(any(n == name for n, _ in named), f"the copyright file names {name}")
    check("Liberation Sans" in text and "License: OFL-1.1" in text, "the PDF renderer's font and its licence")
    # every licence a component names has its paragraph
    used = set()
    for lic in re.findall(r"^License: (.+)$", text, re.M):
        used.update(a for a in re.split(r"\s+(?:OR|AND|WITH)\s+|[()]", lic) if a.strip())
    standalone = set(re.findall(r"^License: (\S+)\n ", text, re.M))
    check_eq(sorted(used - standalone), [], "licences without their text")


@case
def appstreamcli_passes(state):
    tree = release_tree(state)
    metainfo = os.path.join(tree, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    r = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
    print(f"appstreamcli validate: exit {r.returncode}\n{r.stdout}{r.stderr}", flush=True)
    check(r.returncode == 0, f"appstreamcli validate: {r.stdout}{r.stderr}")
    with open(metainfo) as f:
        text = f.read()
    check(f"<id>{APP_ID}</id>" in text and '<release version="1.0.10"' in text, "the metainfo's id and release")


@case
def apt_installs_the_release_package(state):
    check(not known_to_dpkg(), "tamsket was already on this machine; the test installs and purges it itself")
    # Without its Recommends: the stage's namespace has no network, and a machine without
    # pkexec is one of the cases.
    r = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "./build/tamsket_1.0.10_amd64.deb"], cwd=ROOT,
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


def still_1_0_10(state):
    check_eq(installed_version(), "1.0.10", "the installed version")
    clean, out = apt_is_clean()
    check(clean, f"apt-get check: {out}")
    check_eq(state["program"].page.invoke("plugin:app|version"), {"ok": "1.0.10"}, "the running program's version")


@case
def a_package_whose_signature_does_not_verify_is_never_installed(state):
    text, ran = update_through_apt(UPDATE, "1.0.11", "bad-signature")
    check(text.startswith("the update was not installed: "), f"the refusal: {text}")
    check(not ran, "the installer did not run")
    still_1_0_10(state)


@case
def an_older_signed_package_offered_as_newer_is_refused(state):
    older = repack(RELEASE, os.path.join(state["tmp"], "tamsket_1.0.9_amd64.deb"), Version="1.0.9")
    text, ran = update_through_apt(older, "1.0.11")
    check_eq(text, "the downloaded package is version 1.0.9, not the offered 1.0.11", "the refusal")
    check(not ran, "the installer did not run")
    still_1_0_10(state)


@case
def a_package_for_another_name_is_refused(state):
    other = repack(UPDATE, os.path.join(state["tmp"], "tamsket-other_1.0.11_amd64.deb"), Package="tamsket-other")
    text, ran = update_through_apt(other, "1.0.11")
    check_eq(text, "the downloaded package is tamsket-other, not tamsket", "the refusal")
    check(not ran, "the installer did not run")
    check(not run(["dpkg-query", "-W", "tamsket-other"]).returncode == 0, "dpkg does not know tamsket-other")
    still_1_0_10(state)


@case
def a_file_that_is_not_a_package_never_reaches_the_installer(state):
    text, ran = update_through_apt(os.path.abspath(__file__), "1.0.11")
    check(text.startswith("the downloaded update is not a Debian package: "), f"the refusal: {text}")
    check("/tmp" not in text, f"the refusal names no staging folder: {text}")
    check(not ran, "the installer did not run")
    still_1_0_10(state)


@case
def an_update_that_needs_a_missing_package_is_refused_and_apt_stays_clean(state):
    folder = os.path.join(state["tmp"], "needy")
    os.makedirs(folder, exist_ok=True)
    needy = repack(UPDATE, os.path.join(folder, "tamsket_1.0.11_amd64.deb"), **{"Depends+": "tamsket-missing-dependency"})
    text, ran = update_through_apt(needy, "1.0.11")
    check(ran, "the installer ran")
    check(text.startswith("the package installer failed (exit status 100): ") and "tamsket-missing-dependency" in text,
          f"the refusal names the missing package: {text}")
    check(text.count("tamsket-update.deb") <= 1 and "/tmp" not in text, f"the staging path is not repeated: {text}")
    still_1_0_10(state)


@case
def without_pkexec_the_user_is_told_how_to_update(state):
    text, ran = update_through_apt(UPDATE, "1.0.11", as_user=65534)
    check(text.startswith("Tamsket cannot ask for permission to install updates because pkexec is not installed."),
          f"the refusal: {text}")
    check('"sudo apt-get install ./tamsket_1.0.11_amd64.deb"' in text, f"the refusal tells how to update by hand: {text}")
    check(not ran, "the installer did not run")
    still_1_0_10(state)


@case
def the_signed_update_installs_through_apt_and_the_restarted_program_is_1_0_11(state):
    program = state["program"]
    text, ran = update_through_apt(UPDATE, "1.0.11")
    check_eq(text, "installed", "the update")
    check_eq(installed_version(), "1.0.11", "the installed version")
    clean, out = apt_is_clean()
    check(clean, f"apt-get check: {out}")
    pid = program.proc.pid

    # The same process runs the installed file; until the restart /proc names the replaced one
    # "(deleted)".
    def restarted():
        return runs_installed_file(pid)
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


def runs_installed_file(pid):
    """Whether the process runs the file now at /usr/bin/tamsket (not the one an install replaced),
    compared by inode: /proc names the file by a path that depends on who looks."""
    try:
        running, installed = os.stat(f"/proc/{pid}/exe"), os.stat("/usr/bin/tamsket")
    except OSError:
        return False
    return (running.st_dev, running.st_ino) == (installed.st_dev, installed.st_ino)


def endpoint_host():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        m = re.search(r"^TAMSKET_UPDATER_ENDPOINT:[A-Z]*=https://([^/:]+)/", f.read(), re.M)
    check(m, "the update endpoint in the build's settings")
    return m.group(1)


@case
def the_installed_programs_dialog_updates_it_to_the_newer_version(state):
    """The installed 1.0.11 started from its entry, its endpoint's host and a test CA bound for it
    alone: its own dialog offers 1.0.12 from a release server on loopback, installs it and
    restarts into it."""
    check_eq(installed_version(), "1.0.11", "the installed version")
    host = endpoint_host()
    folder = os.path.join(state["tmp"], "release")
    os.makedirs(folder)
    ca, cert, cert_key = loopback_https.certificates(folder, host, "Tamsket packaging tests CA")
    with open(NEWER, "rb") as f:
        package = f.read()
    base = "/software/tamsket/linux-x86_64"
    url = f"https://{host}{base}/tamsket_1.0.12_amd64.deb"
    signature = release.Key(RELEASE_KEY).sign(package)
    server = loopback_https.FileServer(cert, cert_key, {
        f"{base}/latest.json": ("application/json", release.manifest("1.0.12", url, signature)),
        f"{base}/tamsket_1.0.12_amd64.deb": ("application/octet-stream", package)}, port=443)
    hosts, bundle = os.path.join(folder, "hosts"), os.path.join(folder, "ca-certificates.crt")
    with open("/etc/hosts") as f, open(hosts, "w") as out:
        out.write(f.read() + f"\n127.0.0.1 {host}\n")
    with open("/etc/ssl/certs/ca-certificates.crt") as f, open(ca) as extra, open(bundle, "w") as out:
        out.write(f.read() + extra.read())
    wrap = ["unshare", "--mount", "sh", "-c",
            f"mount --bind {hosts} /etc/hosts && mount --bind {bundle} /etc/ssl/certs/ca-certificates.crt && exec \"$@\"", "sh"]
    program = state["program"] = Program(state["tmp"], wrap)
    try:
        page = program.sign_in_page()
        check_eq(page.invoke("plugin:app|version"), {"ok": "1.0.11"}, "the running version")
        dialog = "(() => { const d = document.querySelector('[role=dialog][aria-label=\"Update Available\"]'); return d && d.innerText })()"
        text = wait_until(lambda: page.evaluate(dialog), timeout=60, what="the update dialog")
        check("1.0.12" in text and "1.0.11" in text and "Test update" in text, f"the dialog: {text!r}")
        page.evaluate("[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Update Now').click()")
        pid = program.proc.pid

        def restarted():
            return runs_installed_file(pid)
        failure = "(document.body.innerText.match(/Failed to install update: .*/) || [''])[0]"
        watch = {"page": page, "said": None, "lost": 0}

        def installed():
            # The toast shows for the two seconds before the restart; the end that counts is
            # the new version installed with apt's lock free again, or a failure said.
            try:
                if watch["page"]:
                    said = watch["page"].evaluate(f"document.body.innerText.includes('Update installed! Restarting application...') || {failure}")
                    watch["said"] = said or watch["said"]
                    if said and said is not True:
                        return said
            except OSError:
                watch["lost"] += 1
                watch["page"] = None
            return installed_version() == "1.0.12" and apt_is_clean()[0] and "installed"
        said = wait_until(installed, timeout=300, interval=0.05, what="the end of the install")
        check_eq(said, "installed", "the install")
        if watch["lost"]:
            print(f"note: the inspector's connection to the page ended during the install (toast seen: {watch['said']})", flush=True)
        check_eq(installed_version(), "1.0.12", "the installed version")
        wait_until(restarted, timeout=60, what="the program to run the installed file again")
        try:
            program.page.close()
        except OSError:
            pass
        program.page = None
        page = program.sign_in_page()
        check_eq(page.invoke("plugin:app|version"), {"ok": "1.0.12"}, "the version after the restart")
        check(program.proc.poll() is None, "the same process runs on")
        check(f"{base}/tamsket_1.0.12_amd64.deb" in server.requests, f"the server's requests: {server.requests}")
    finally:
        server.close()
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
    for path in (RELEASE, UPDATE, NEWER, UPDATER, RELEASE_KEY):
        if not os.path.exists(path):
            print(f"{path} is missing: run tests/package/run.sh", file=sys.stderr)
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
