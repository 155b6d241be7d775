"""The shell's plug-ins through the bridge: the capability table, app, event, window, shell,
process, path, resources and fs, and the PDF command's hidden window."""
from harness import check, check_eq, test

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
