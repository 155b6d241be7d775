"""The updater plug-in in the real program, as far as it goes without a release server (its
endpoint and key are build settings, so the program cannot be pointed at a loopback one): its
commands are routed, read their arguments, look their rid up in the shell's resource table,
and answer through the page's channel."""
import os

from harness import check, check_eq, test

# Calls a download-like command with a fresh channel: the answer and the frames it got.
WITH_CHANNEL = (
    "const done = arguments[arguments.length - 1];"
    "const I = window.__TAMSKET_INTERNALS__; const frames = [];"
    "const id = I.transformCallback(f => frames.push(f));"
    "I.invoke(arguments[0], Object.assign({onEvent: '__CHANNEL__:' + id}, arguments[1]))"
    ".then(v => done({ok: v, frames}), e => done({err: e, frames}));")


@test("updater")
def commands_answer_clearly_and_channels_get_their_end(ctx):
    d = ctx.driver
    check_eq(d.invoke("plugin:updater|install", {"rid": 999}), {"err": "resource id 999 is invalid"},
             "install of an unknown update")
    check("missing required key rid" in d.invoke("plugin:updater|install", {}).get("err", ""), "install without rid")
    check("missing required key onEvent" in d.invoke("plugin:updater|download", {"rid": 1}).get("err", ""),
          "download without a channel")
    check("invalid channel value" in d.invoke("plugin:updater|download", {"rid": 1, "onEvent": "x"}).get("err", ""),
          "download with something that is not a channel")
    check_eq(d.invoke("plugin:updater|frobnicate"), {"err": "Command plugin:updater|frobnicate not allowed by ACL"},
             "unknown updater command")
    # A download that cannot start still closes the page's channel, before the call answers.
    check_eq(d.execute_async(WITH_CHANNEL, "plugin:updater|download_and_install", {"rid": 4242}),
             {"err": "resource id 4242 is invalid", "frames": [{"index": 0, "end": True}]},
             "error and the channel's end frame")


@test("updater")
def rids_come_from_the_shared_resource_table(ctx):
    data = ctx.home.app_data
    os.makedirs(data, exist_ok=True)
    path = os.path.join(data, "notes.txt")
    with open(path, "w") as f:
        f.write("notes")
    d = ctx.driver
    opened = d.invoke("plugin:fs|open", {"path": path, "options": {"read": True}})
    check(isinstance(opened.get("ok"), int), f"a file opened by rid: {opened}")
    rid = opened["ok"]
    invalid = {"err": f"resource id {rid} is invalid"}
    # Another plug-in's resource is no update.
    check_eq(d.invoke("plugin:updater|install", {"rid": rid}), invalid, "install with a file's rid")
    check_eq(d.execute_async(WITH_CHANNEL, "plugin:updater|download", {"rid": rid}),
             dict(invalid, frames=[{"index": 0, "end": True}]), "download with a file's rid")
    check_eq(d.invoke("plugin:fs|read", {"rid": rid, "len": 5}).get("ok"), list(b"notes"), "the file is still open")
    # Closed through the resources plug-in, the rid is gone for every plug-in.
    check_eq(d.invoke("plugin:resources|close", {"rid": rid}), {"ok": None}, "close")
    check_eq(d.invoke("plugin:resources|close", {"rid": rid}), invalid, "second close")
    check_eq(d.execute_async(WITH_CHANNEL, "plugin:updater|download_and_install", {"rid": rid}),
             dict(invalid, frames=[{"index": 0, "end": True}]), "download after the close")
