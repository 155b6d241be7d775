"""The IDE page in the real program: a program that asks for a name runs on a toolchain laid out in
the test's data folder, or on one installed through the install dialog from a loopback catalogue;
the name is typed into the console and the greeting and the exit line come back. Kept screenshots
are checked to show what the test saw."""
import hashlib
import http.server
import io
import os
import subprocess
import tarfile
import threading

from harness import ROOT, WEB_PROGRAM, check, read_png, test, wait_until
from webapp import wait_for_route

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
ENTER = "\ue007"

PYTHON = "n = input('Name? ')\nprint('Hello, ' + n + '!')\n"
JAVASCRIPT = ("process.stdout.write('Name? ');\n"
              "process.stdin.once('data', (d) => {\n"
              "  console.log('Hello, ' + String(d).trim() + '!');\n"
              "  process.exit(0);\n"
              "});\n")
C = ('#include <stdio.h>\n\nint main(void) {\n    char name[64];\n    printf("Name? ");\n    fflush(stdout);\n'
     '    if (scanf("%63s", name) != 1) return 2;\n    printf("Hello, %s!\\n", name);\n    return 0;\n}\n')


def element(d, css):
    return d.find(css)[ELEMENT]


def click(d, css):
    d.cmd("POST", f"/element/{element(d, css)}/click", {})


def type_into(d, css, text):
    d.cmd("POST", f"/element/{element(d, css)}/value", {"text": text})


def console_text(d):
    return d.execute("const c = document.querySelector('[data-testid=ide-console-output]');"
                     "return c ? c.innerText : ''")


def pixels_in(shot, rect, want, tolerance=40):
    """How many pixels of the screenshot inside rect (CSS pixels) are close to the colour want."""
    width, height, px, rows = shot
    scale = width / rect["viewport"]
    x0, y0 = int(rect["x"] * scale), int(rect["y"] * scale)
    x1, y1 = min(width, int((rect["x"] + rect["w"]) * scale)), min(height, int((rect["y"] + rect["h"]) * scale))
    return sum(1 for y in range(max(0, y0), y1) for x in range(max(0, x0), x1)
               if all(abs(rows[y][x * px + i] - want[i]) <= tolerance for i in range(3)))


def white_share(shot, rect):
    """The part of rect (CSS pixels) that is white in the screenshot."""
    return pixels_in(shot, rect, (255, 255, 255), tolerance=4) / max(1, rect["w"] * rect["h"] * (shot[0] / rect["viewport"]) ** 2)


# True once the element and everything around it are fully opaque and no overlay is still fading.
FADED_IN = ("const e = document.querySelector(arguments[0]); if (!e) return false;"
            "for (let n = e; n && n !== document; n = n.parentNode)"
            "  if (n.nodeType === 1 && getComputedStyle(n).opacity !== '1') return false;"
            "return [...document.querySelectorAll('.mantine-Modal-overlay, .mantine-Overlay-root')]"
            "  .every(o => getComputedStyle(o).opacity === '1');")


def rect_of(d, css):
    return d.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                     "return {x: r.x, y: r.y, w: r.width, h: r.height, viewport: window.innerWidth}", css)


def check_shot_shows_exit_line(d, path):
    """The console's exit line (green) is in the screenshot, inside the console, no dialog over it."""
    shot = read_png(path)
    # the kit's green for text, which reads on the console's background
    green = pixels_in(shot, rect_of(d, "[data-testid=ide-console-output]"), (0x28, 0x7f, 0x39))
    check(green > 30, f"{path}: the green exit line is in the console ({green} pixels)")
    white = white_share(shot, rect_of(d, ".ide-page header"))
    check(white > 0.6, f"{path}: no dialog darkens the page (header {white:.0%} white)")


def open_program(d, lang, code):
    wait_for_route(d, "/sign_in/")
    # What the user typed last time in this language: the editor opens with it.
    d.execute("localStorage.setItem(arguments[0], arguments[1])", f"ovx-ide-0-{lang}", code)
    d.get(f"tamsket://localhost/virtual_labs/ide/?lang={lang}")
    first_line = code.splitlines()[0]
    wait_until(lambda: first_line in d.execute(
        "const e = document.querySelector('.cm-content'); return e ? e.innerText : ''"),
        timeout=30, what="the editor with the program")


def answer_and_finish(ctx, d, name, shot):
    wait_until(lambda: "Name? " in console_text(d), timeout=60, what=f"the prompt (console: {console_text(d)!r})")
    type_into(d, "[data-testid=ide-console-input]", name + ENTER)
    wait_until(lambda: "Process exited with code: 0" in console_text(d), timeout=30,
               what=f"the exit line (console: {console_text(d)!r})")
    text = console_text(d)
    check(f"Hello, {name}!" in text, f"the greeting: {text!r}")
    check(text.index(name) < text.index(f"Hello, {name}!") < text.index("Process exited with code: 0"),
          f"input, greeting, exit in order: {text!r}")
    colour = d.execute("const l = [...document.querySelectorAll('.console-line')].pop();"
                       "return l.className")
    check("console-success" in colour, f"the exit line is a success line: {colour}")
    check_shot_shows_exit_line(d, d.screenshot(ctx.artifact(shot)))


def run_program(ctx, lang, code, name, shot):
    subprocess.run([os.path.join(ROOT, "tools", "make-fake-toolchains"), "--data", ctx.home.app_data,
                    "--only", "python,gcc"], check=True, stdin=subprocess.DEVNULL)
    d = ctx.driver
    open_program(d, lang, code)
    click(d, "[data-testid=ide-run]")
    answer_and_finish(ctx, d, name, shot)


@test("ide", program=WEB_PROGRAM)
def a_python_program_asks_for_a_name(ctx):
    run_program(ctx, 71, PYTHON, "Ada", "python.png")


@test("ide", program=WEB_PROGRAM)
def a_c_program_asks_for_a_name(ctx):
    run_program(ctx, 1, C, "Grace", "c.png")


def node_toolchain_archive():
    """A tar.gz toolchain whose node hands over to this machine's."""
    script = b'#!/bin/sh\nexec /usr/bin/node "$@"\n'
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as tar:
        for folder in ("node-e2e", "node-e2e/bin"):
            info = tarfile.TarInfo(folder)
            info.type, info.mode = tarfile.DIRTYPE, 0o755
            tar.addfile(info)
        info = tarfile.TarInfo("node-e2e/bin/node")
        info.size, info.mode = len(script), 0o755
        tar.addfile(info, io.BytesIO(script))
    return out.getvalue()


def serve_files(files):
    """A loopback HTTP server of {path: bytes}; returns (server, its base URL, request log)."""
    log = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            log.append(self.path)
            body = files.get(self.path)
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}", log


@test("ide", program=WEB_PROGRAM)
def run_offers_the_install_and_runs_after_it(ctx):
    archive = node_toolchain_archive()
    server, base, requests = serve_files({"/node.tar.gz": archive})
    try:
        d = ctx.driver
        wait_for_route(d, "/sign_in/")
        answer = d.invoke("plugin:automation|set_toolchain_catalogue", {"rows": {"javascript": {
            "toolchain_name": "node", "download_url": f"{base}/node.tar.gz", "binary_name": "node",
            "expected_size": 1024 * 1024, "archive_format": "tar.gz",
            "expected_sha256": hashlib.sha256(archive).hexdigest()}}})
        check("ok" in answer, f"the loopback catalogue is taken: {answer}")
        open_program(d, 63, JAVASCRIPT)
        click(d, "[data-testid=ide-run]")
        wait_until(lambda: d.execute("return !!document.querySelector('[data-testid=install-offer]')"), timeout=30,
                   what="the install offer")
        offer = d.execute("return document.querySelector('[role=dialog]').innerText")
        check("Enable Duzivev Coding" in offer and "Setup JavaScript compiler for offline development" in offer,
              f"the offer: {offer!r}")
        # The kept screenshot shows the offer: a white dialog box over the darkened page, taken
        # once the dialog and its overlay have faded in.
        wait_until(lambda: d.execute(FADED_IN, "[data-testid=install-offer]"), timeout=10, what="the offer faded in")
        d.execute_async("const done = arguments[arguments.length - 1];"
                        "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        path = d.screenshot(ctx.artifact("install-offer.png"))
        shot = read_png(path)
        box = rect_of(d, "[data-testid=install-offer]")
        white = white_share(shot, box)
        check(white > 0.3, f"{path}: the white offer box ({white:.0%} white)")
        behind = white_share(shot, rect_of(d, ".ide-page header"))
        check(behind < 0.05, f"{path}: the page behind is darkened (header {behind:.0%} white)")
        check(not os.path.exists(os.path.join(ctx.home.app_data, "bundled-compilers", "node")),
              "nothing is installed before the button")

        # every line the dialog shows, kept by the page itself: the dialog may close between two
        # polls of a loaded machine
        d.execute("window.__installSeen = ''; new MutationObserver(() => {"
                  " const l = document.querySelector('[data-testid=install-logs]');"
                  " if (l && l.innerText.length > window.__installSeen.length) window.__installSeen = l.innerText;"
                  " }).observe(document.body, { subtree: true, childList: true, characterData: true })")
        button = d.execute("return [...document.querySelectorAll('[data-testid=install-offer] button')]"
                           ".find(b => b.textContent.includes('Download & Install'))")
        d.click(button)
        wait_until(lambda: "Starting compiler download" in install_logs(d) or "Name? " in console_text(d), timeout=30,
                   what=f"the install to start (dialog: {install_logs(d)!r})")
        wait_until(lambda: "Name? " in console_text(d), timeout=120,
                   what=f"the installed program's prompt (dialog: {install_logs(d)!r}, console: {console_text(d)!r})")
        seen = d.execute("return window.__installSeen")
        check("📊" in seen and "✅ Installation complete!" in seen, f"the dialog followed the install's progress: {seen!r}")
        check(requests == ["/node.tar.gz"], f"one download from the loopback catalogue: {requests}")
        installed = os.path.join(ctx.home.app_data, "bundled-compilers")
        check(os.path.exists(os.path.join(installed, ".node-ready")), "the ready marker")
        check(os.path.exists(os.path.join(installed, "node", "node-e2e", "bin", "node")),
              "the unpacked toolchain")
        check(not d.execute("return !!document.querySelector('[data-testid=install-offer], [data-testid=install-progress]')"),
              "the dialog is closed")
        answer_and_finish(ctx, d, "Ada", "installed.png")
    finally:
        server.shutdown()
        server.server_close()


def install_logs(d):
    return d.execute("const l = document.querySelector('[data-testid=install-logs]'); return l ? l.innerText : ''")
