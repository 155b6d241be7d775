"""The shell's plug-ins through the bridge: the capability table, app, event, window, shell,
process, path, resources and fs, and the PDF command's hidden window."""
import os
import re
import subprocess

from harness import check, check_eq, test, wait_until

ACL = "Command {} not allowed by ACL"


@test("plugins")
def app_identity(ctx):
    d = ctx.driver
    check_eq(d.invoke("plugin:app|version"), {"ok": "1.0.10"}, "version")
    check_eq(d.invoke("plugin:app|name"), {"ok": "Tamsket"}, "name")
    check_eq(d.invoke("plugin:app|identifier"), {"ok": "com.tamsket.app.automation"}, "identifier")
    check_eq(d.invoke("plugin:app|shell_version"), {"ok": "1.0.10"}, "shell version")
    # The package-kind marker of the program as built.
    check_eq(d.invoke("plugin:app|bundle_type"), {"ok": "deb"}, "bundle type")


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


def start_window_manager(env):
    """Full screen needs a window manager; the test runs one of its own on its display."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def running():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        return "window id" in out
    wait_until(running, what="the window manager")
    return wm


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
