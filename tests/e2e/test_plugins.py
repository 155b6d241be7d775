"""The shell's plug-ins through the bridge: the capability table, app, event, window, shell,
process, path, resources and fs, and the PDF command's hidden window."""
import os
import re
import signal
import subprocess
import time

from harness import check, check_eq, start_window_manager, test, wait_until

ACL = "Command {} not allowed by ACL"


@test("plugins")
def app_identity(ctx):
    d = ctx.driver
    check_eq(d.invoke("plugin:app|version"), {"ok": "1.0.10"}, "version")
    check_eq(d.invoke("plugin:app|name"), {"ok": "Tamsket"}, "name")
    check_eq(d.invoke("plugin:app|identifier"), {"ok": "com.tamsket.app.automation"}, "identifier")
    check_eq(d.invoke("plugin:app|shell_version"), {"ok": "1.0.10"}, "shell version")
    # An unpackaged build reports no package kind: only the packaging step writes one.
    check_eq(d.invoke("plugin:app|bundle_type"), {"ok": None}, "bundle type")


@test("plugins")
def commands_without_a_grant_are_refused(ctx):
    d = ctx.driver
    for cmd in ("plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message", "plugin:store|load",
                "plugin:store|get", "plugin:store|set", "plugin:log|log", "plugin:window|set_title",
                "plugin:window|close", "plugin:shell|execute", "plugin:fs|read_text_file_all",
                "plugin:nothing|here", "plugin:sql"):
        check_eq(d.invoke(cmd, {"label": "main", "value": "x"}), {"err": ACL.format(cmd)}, cmd)
    # The program's own commands are not in the table.
    check_eq(d.invoke("get_platform"), {"ok": "linux"}, "own command")


EMIT = ("const done = arguments[arguments.length - 1];"
        "const I = window.__TAMSKET_INTERNALS__; const got = [];"
        "const h = I.transformCallback(e => { got.push([e.event, e.payload]); });"
        "const h2 = I.transformCallback(e => { got.push(['other', e.payload]); });"
        "(async () => {"
        "  await I.invoke('plugin:event|listen', {event: 'page-ev', target: {kind: 'Any'}, handler: h});"
        "  await I.invoke('plugin:event|listen', {event: 'page-ev', target: {kind: 'AnyLabel', label: 'elsewhere'},"
        "                                          handler: h2});"
        "  await I.invoke('plugin:event|emit', {event: 'page-ev', payload: {n: 1, s: 'ä'}});"
        "  await I.invoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'main'}, event: 'page-ev',"
        "                                           payload: [2]});"
        "  await I.invoke('plugin:event|emit', {event: 'page-ev'});"
        "  const bad = await I.invoke('plugin:event|emit', {payload: 1}).catch(e => e);"
        "  const badName = await I.invoke('plugin:event|emit', {event: 'no spaces'}).catch(e => e);"
        "  setTimeout(() => done({got, bad, badName}), 300);"
        "})().catch(e => done({err: String(e)}));")


@test("plugins")
def emitted_events_reach_listeners(ctx):
    d = ctx.driver
    r = d.execute_async(EMIT)
    check("err" not in r, f"no failure: {r}")
    # The global emit reaches both listeners; emit_to "main" only the one not bound to another label.
    check_eq(r["got"], [["page-ev", {"n": 1, "s": "ä"}], ["other", {"n": 1, "s": "ä"}], ["page-ev", [2]],
                        ["page-ev", None], ["other", None]], "deliveries")
    check_eq(r["bad"], "invalid args `event` for command `emit`: command emit missing required key event",
             "missing event name")
    check("Event name must include only" in r["badName"], f"bad name: {r['badName']}")


@test("plugins")
def window_queries_and_full_screen(ctx):
    wm = start_window_manager(ctx.home.env)
    try:
        d = ctx.driver
        check_eq(d.invoke("plugin:window|get_all_windows"), {"ok": ["main"]}, "windows")
        check_eq(d.invoke("plugin:window|title", {"label": "main"}), {"ok": "Tamsket - AI-Powered Learning Platform"},
                 "title")
        check_eq(d.invoke("plugin:window|is_visible", {"label": "main"}), {"ok": True}, "visible")
        check_eq(d.invoke("plugin:window|is_resizable", {"label": "main"}), {"ok": True}, "resizable")
        check_eq(d.invoke("plugin:window|scale_factor", {"label": "main"}), {"ok": 1.0}, "scale")
        mon = d.invoke("plugin:window|primary_monitor", {"label": "main"})["ok"]
        check_eq(mon["size"], {"width": 1920, "height": 1080}, "monitor size")
        check_eq(d.invoke("plugin:window|inner_size", {"label": "main"}), {"ok": {"width": 1400, "height": 900}},
                 "inner size")
        check_eq(d.invoke("plugin:window|monitor_from_point", {"label": "main", "x": 100, "y": 100})["ok"]["size"],
                 {"width": 1920, "height": 1080}, "monitor under a point")
        check_eq(d.invoke("plugin:window|monitor_from_point", {"label": "main", "x": -10000, "y": -10000}),
                 {"ok": None}, "no monitor off screen")
        check_eq(d.invoke("plugin:window|monitor_from_point", {"label": "main", "x": "1", "y": 1}),
                 {"err": "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", "
                         "expected f64"}, "mistyped point")
        cursor = d.invoke("plugin:window|cursor_position", {"label": "main"})["ok"]
        check_eq(0 <= cursor["x"] < 1920 and 0 <= cursor["y"] < 1080, True, f"cursor on the screen: {cursor}")
        check_eq(d.invoke("plugin:window|is_fullscreen", {"label": "main"}), {"ok": False}, "not full screen yet")
        check_eq(d.invoke("plugin:window|set_fullscreen", {"label": "main", "value": True}), {"ok": None}, "set")
        wait_until(lambda: d.invoke("plugin:window|is_fullscreen", {"label": "main"}) == {"ok": True},
                   what="full screen")
        wait_until(lambda: d.invoke("plugin:window|inner_size", {"label": "main"})["ok"] ==
                   {"width": 1920, "height": 1080}, what="the window to fill the screen")
        # The page sees it too.
        wait_until(lambda: d.execute("return [window.innerWidth, window.innerHeight]") == [1920, 1080],
                   what="the page to fill the screen")
        check_eq(d.invoke("plugin:window|set_fullscreen", {"label": "main", "value": False}), {"ok": None}, "unset")
        wait_until(lambda: d.invoke("plugin:window|is_fullscreen", {"label": "main"}) == {"ok": False},
                   what="leaving full screen")
        bad = d.invoke("plugin:window|set_fullscreen", {"label": "main", "value": "yes"})
        check_eq(bad, {"err": "invalid args `value` for command `set_fullscreen`: invalid type: string \"yes\", "
                              "expected a boolean"}, "mistyped value")
        check_eq(d.invoke("plugin:window|set_fullscreen", {"label": "main"}),
                 {"err": "invalid args `value` for command `set_fullscreen`: command set_fullscreen missing required "
                         "key value"}, "missing value")
        check_eq(d.invoke("plugin:window|is_fullscreen", {}),
                 {"err": "invalid args `label` for command `is_fullscreen`: command is_fullscreen missing required "
                         "key label"}, "missing label")
        check_eq(d.invoke("plugin:window|is_fullscreen", {"label": "nope"}), {"err": "window not found: nope"},
                 "unknown window")
    finally:
        wm.terminate()
        wm.wait(timeout=10)


@test("plugins")
def shell_open_refuses_other_addresses(ctx):
    d = ctx.driver
    for address in ("file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "/etc/passwd",
                    "https://exa mple.com"):
        check_eq(d.invoke("plugin:shell|open", {"path": address, "with": None}),
                 {"err": f"not allowed to open {address}: only http, https and mailto addresses can be opened"},
                 address)
    check_eq(d.invoke("plugin:shell|open", {"path": "https://example.com", "with": "firefox"}),
             {"err": "opening with a named program is not allowed"}, "named program")
    check_eq(d.invoke("plugin:shell|open", {}),
             {"err": "invalid args `path` for command `open`: command open missing required key path"}, "no path")
    check_eq(d.invoke("plugin:resources|close", {"rid": 12345}), {"err": "resource id 12345 is invalid"},
             "unknown resource")
    check_eq(d.invoke("plugin:menu|new", {}), {"err": "plugin:menu|new is not available in this application"},
             "granted but unused")


PDF = ("const done = arguments[arguments.length - 1];"
       "const I = window.__TAMSKET_INTERNALS__; const seen = [];"
       "const t0 = Date.now();"
       "const run = I.invoke('generate_pdf_duzivev', {html: '<h1>Report</h1>', filePath: arguments[0]})"
       "  .then(v => ({ok: v}), e => ({err: e}));"
       "setTimeout(async () => { seen.push(await I.invoke('plugin:window|get_all_windows')); }, 1000);"
       "run.then(async r => { seen.push(await I.invoke('plugin:window|get_all_windows'));"
       "  done({r, seen, ms: Date.now() - t0}); });")


@test("plugins")
def pdf_command_uses_a_hidden_window_and_leaves_nothing(ctx):
    tmp = os.path.join(ctx.home.root, "tmp")
    os.makedirs(tmp)
    ctx.home.env["TMPDIR"] = tmp
    d = ctx.driver
    out_pdf = os.path.join(ctx.home.root, "out.pdf")
    r = d.execute_async(PDF, out_pdf)
    check_eq(r["r"], {"err": "PDF generation not yet implemented for Linux"}, "outcome on this platform")
    check(r["ms"] >= 1900, f"the page gets its two seconds: {r['ms']} ms")
    during, after = r["seen"]
    hidden = [w for w in during if w.startswith("pdf-generator-")]
    check(len(hidden) == 1 and "main" in during, f"a hidden window while it runs: {during}")
    check_eq(after, ["main"], "windows afterwards")
    check_eq(os.listdir(tmp), [], "temporary folder afterwards")
    check(not os.path.exists(out_pdf), "no output file")
    check_eq(d.invoke("plugin:window|is_visible", {"label": "main"}), {"ok": True}, "main still answers")
    log = open(ctx.artifact("driver.log"), encoding="utf-8", errors="replace").read()
    check("📄 [PDF] Generating PDF from HTML..." in log, "first line printed")
    check(re.search(r'📄 \[PDF\] HTML written to: "' + re.escape(tmp) + r'/tamsket-pdf-[^/"]+/pdf_\d+\.html"', log),
          "second line printed with the quoted path")


@test("plugins")
def fs_reaches_the_data_folder_only(ctx):
    data = ctx.home.app_data
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "notes.txt"), "w") as f:
        f.write("inside ✓")
    with open(os.path.join(data, ".secret"), "w") as f:
        f.write("hidden")
    outside = os.path.join(ctx.home.home, "outside.txt")
    with open(outside, "w") as f:
        f.write("outside")
    os.symlink(outside, os.path.join(data, "link.txt"))
    d = ctx.driver
    check_eq(d.invoke("plugin:fs|read_text_file", {"path": os.path.join(data, "notes.txt")}), {"ok": "inside ✓"},
             "file inside")
    check("ok" in d.invoke("plugin:fs|read_dir", {"path": data}), "the folder itself")
    for path in (os.path.join(data, ".secret"), outside, os.path.join(data, "link.txt"),
                 os.path.join(data, "sub", "..", "..", "..", "home", "outside.txt"),
                 os.path.join(data, ".webview")):
        check_eq(d.invoke("plugin:fs|read_text_file", {"path": path}), {"err": f"forbidden path: {path}"}, path)
    check_eq(d.invoke("plugin:fs|write_text_file", {"path": os.path.join(data, ".secret"), "data": "x"}),
             {"err": f"forbidden path: {os.path.join(data, '.secret')}"}, "write to a dot-file")
    check_eq(open(os.path.join(data, ".secret")).read(), "hidden", "dot-file untouched")
    check_eq(d.invoke("plugin:fs|write_text_file", {"path": os.path.join(data, "made.txt"), "data": "new"}),
             {"ok": None}, "write inside")
    check_eq(open(os.path.join(data, "made.txt")).read(), "new", "written")
    check_eq(open(outside).read(), "outside", "outside untouched")


# The program as WebKitWebDriver starts it, run as a child of a small script that keeps the
# program's pid and, once it has ended, its exit status (the driver keeps neither).
KEEPER = """#!/bin/bash
"$TAMSKET_E2E_PROGRAM" "$@" &
child=$!
echo "$child" > "$TAMSKET_E2E_KEEP/pid"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT
while :; do
  wait "$child"
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
echo "$status" > "$TAMSKET_E2E_KEEP/status.part" && mv "$TAMSKET_E2E_KEEP/status.part" "$TAMSKET_E2E_KEEP/status"
exit "$status"
"""


def kept_program(ctx):
    """Makes the next start go through the keeper; returns its folder."""
    keep = os.path.join(ctx.home.root, "keep")
    os.makedirs(keep)
    script = os.path.join(keep, "tamsket")
    with open(script, "w") as f:
        f.write(KEEPER)
    os.chmod(script, 0o755)
    ctx.home.env["TAMSKET_E2E_PROGRAM"] = ctx.program
    ctx.home.env["TAMSKET_E2E_KEEP"] = keep
    ctx.program = script
    return keep


def read_kept(keep, name):
    try:
        with open(os.path.join(keep, name)) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def main_windows():
    """(X window id, _NET_WM_PID) of the program's windows titled as the main window."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "Tamsket - AI-Powered Learning Platform":', line)
        if not m:
            continue
        prop = subprocess.run(["xprop", "-id", m.group(1), "_NET_WM_PID"], capture_output=True, text=True).stdout
        pid = re.search(r"= (\d+)", prop)
        found.append((m.group(1), int(pid.group(1)) if pid else None))
    return found


# Calls a command a moment after the script has answered, so the driver gets its reply before
# the program goes.
FIRE = ("const [cmd, args] = arguments;"
        "setTimeout(() => window.__TAMSKET_INTERNALS__.invoke(cmd, args), 300);"
        "return true;")


@test("plugins")
def process_exit_code_is_the_programs_exit_status(ctx):
    keep = kept_program(ctx)
    d = ctx.driver
    pid = int(read_kept(keep, "pid"))
    for code, err in (("7", 'invalid type: string "7", expected i64'),
                      (2 ** 40, "invalid value: integer `1099511627776`, expected i32"),
                      (None, "command exit missing required key code")):
        args = {} if code is None else {"code": code}
        check_eq(d.invoke("plugin:process|exit", args), {"err": f"invalid args `code` for command `exit`: {err}"},
                 f"code {code!r}")
    check(read_kept(keep, "status") is None, "still running after refused codes")
    d.execute(FIRE, "plugin:process|exit", {"code": 7})
    status = wait_until(lambda: read_kept(keep, "status"), timeout=30, what="the program to end")
    check_eq(status, "7", "exit status")
    check(not os.path.exists(f"/proc/{pid}"), "the program is gone")


def web_processes(pid):
    """Live web-content processes started by `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        if int(ppid) == pid and name.startswith("WebKitWebProces") and state != "Z":
            found.append(int(entry))
    return found


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read()


@test("plugins")
def process_restart_runs_the_program_again(ctx):
    keep = kept_program(ctx)
    d = ctx.driver
    pid = int(read_kept(keep, "pid"))
    check_eq(cmdline(pid).split(b"\0")[0].decode(), ctx.home.env["TAMSKET_E2E_PROGRAM"], "started as the program")
    check_eq([p for _, p in wait_until(main_windows, what="the main window")], [pid], "the window's process")
    pages_before = wait_until(lambda: web_processes(pid), what="the page's process")
    d.execute(FIRE, "plugin:process|restart", {})
    try:
        # The same process runs the program's file again (the one at its path, which an update
        # may have replaced), with a fresh web view and main window.
        wait_until(lambda: cmdline(pid) == b"tamsket\0", timeout=60, what="the program to run again")
        check_eq(os.readlink(f"/proc/{pid}/exe"), os.path.realpath(ctx.home.env["TAMSKET_E2E_PROGRAM"]), "the file it runs")
        pages_after = wait_until(lambda: [p for p in web_processes(pid) if p not in pages_before], timeout=60,
                                 what="the new page's process")
        check(not set(pages_before) & set(web_processes(pid)), f"the old page's process ended: {pages_before}")
        check(pages_after, "a new page process")
        check_eq([p for _, p in wait_until(main_windows, timeout=60, what="the main window again")], [pid],
                 "the main window's process")
        check(read_kept(keep, "status") is None, "the program did not end")
    finally:
        if read_kept(keep, "status") is None:
            os.kill(pid, signal.SIGTERM)
            wait_until(lambda: read_kept(keep, "status"), timeout=30, what="the restarted program to end")

WATCH = ("const done = arguments[arguments.length - 1];"
         "const I = window.__TAMSKET_INTERNALS__;"
         "window.__frames = [];"
         "const id = I.transformCallback(f => window.__frames.push(f));"
         "I.invoke('plugin:fs|mkdir', {path: arguments[0], options: {recursive: true}})"
         "  .then(() => I.invoke('plugin:fs|watch', {paths: [arguments[0]], options: {recursive: true},"
         "                                           onEvent: '__CHANNEL__:' + id}))"
         "  .then(rid => done({rid}), e => done({err: e}));")


@test("plugins")
def fs_watch_reports_changes_to_the_page_until_unwatched(ctx):
    data = ctx.home.app_data
    folder = os.path.join(data, "watched")
    d = ctx.driver
    outside = ctx.home.home
    check_eq(d.invoke("plugin:fs|watch", {"paths": [outside], "onEvent": "__CHANNEL__:1"}),
             {"err": f"forbidden path: {outside}"}, "outside the data folder")
    r = d.execute_async(WATCH, folder)
    check("rid" in r, f"watching: {r}")
    frames = lambda: d.execute("return window.__frames")  # noqa: E731
    os.makedirs(os.path.join(folder, "sub"))
    wait_until(lambda: {"kind": "create", "paths": [os.path.join(folder, "sub")]} in
               [f.get("message") for f in frames()], what="the folder's creation at the page")
    with open(os.path.join(folder, "sub", "note.txt"), "w") as f:
        f.write("from the test")
    wait_until(lambda: {"kind": "modify", "paths": [os.path.join(folder, "sub", "note.txt")]} in
               [f.get("message") for f in frames()], what="the write at the page")
    got = frames()
    check_eq([f["index"] for f in got], list(range(len(got))), "frames in index order")
    check_eq(d.invoke("plugin:fs|unwatch", {"rid": r["rid"]}), {"ok": None}, "unwatch")
    ended = wait_until(lambda: [f for f in frames() if f.get("end")], what="the channel's end")
    count = len(frames())
    with open(os.path.join(folder, "after.txt"), "w") as f:
        f.write("nobody listens")
    time.sleep(0.5)
    check_eq(len(frames()), count, "nothing after unwatch")
    check_eq(ended[0]["index"], count - 1, "the end is the last frame")
    check_eq(d.invoke("plugin:resources|close", {"rid": r["rid"]}), {"err": f"resource id {r['rid']} is invalid"},
             "the watch is gone")


@test("plugins")
def path_commands(ctx):
    d = ctx.driver
    check_eq(d.invoke("plugin:path|join", {"paths": ["a", "b/../c", "d.txt"]}), {"ok": "a/c/d.txt"}, "join")
    check_eq(d.invoke("plugin:path|basename", {"path": "/x/report.pdf", "ext": ".pdf"}), {"ok": "report"},
             "basename")
    check_eq(d.invoke("plugin:path|extname", {"path": "/x/arc.tar.gz"}), {"ok": ".gz"}, "extname")
    check_eq(d.invoke("plugin:path|is_absolute", {"path": "x"}), {"ok": False}, "is_absolute")
    check_eq(d.invoke("plugin:path|resolve_directory", {"directory": "appData", "path": "db"}),
             {"ok": os.path.join(ctx.home.app_data, "db")}, "the data folder")
    check_eq(d.invoke("plugin:path|resolve_directory", {"directory": "home"}), {"ok": ctx.home.home}, "home")
    check_eq(d.invoke("plugin:path|resolve_directory", {"directory": "appCache"}),
             {"ok": os.path.join(ctx.home.cache, "com.tamsket.app.automation")}, "cache")
    check("err" in d.invoke("plugin:path|resolve_directory", {"directory": "video"}), "unknown base folder")
