"""The updater plug-in in the real program, as far as it goes without a release server: its
commands are routed, read their arguments, and answer through the page's channel."""
from harness import check, check_eq, test


@test("updater")
def commands_answer_clearly_and_channels_get_their_end(ctx):
    d = ctx.driver
    check_eq(d.invoke("plugin:updater|install", {"rid": 999}), {"err": "resource id 999 is not an update"},
             "install of an unknown update")
    check("missing required key rid" in d.invoke("plugin:updater|install", {}).get("err", ""), "install without rid")
    check("missing required key onEvent" in d.invoke("plugin:updater|download", {"rid": 1}).get("err", ""),
          "download without a channel")
    check("invalid channel value" in d.invoke("plugin:updater|download", {"rid": 1, "onEvent": "x"}).get("err", ""),
          "download with something that is not a channel")
    check_eq(d.invoke("plugin:updater|frobnicate"), {"err": "Command plugin:updater|frobnicate not allowed by ACL"},
             "unknown updater command")
    # A download that cannot start still closes the page's channel, before the call answers.
    r = d.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const I = window.__TAMSKET_INTERNALS__; const frames = [];"
        "const id = I.transformCallback(f => frames.push(f));"
        "I.invoke('plugin:updater|download_and_install', {onEvent: '__CHANNEL__:' + id, rid: 4242})"
        ".then(v => done({ok: v, frames}), e => done({err: e, frames}));")
    check_eq(r, {"err": "resource id 4242 is not an update", "frames": [{"index": 0, "end": True}]},
             "error and the channel's end frame")
