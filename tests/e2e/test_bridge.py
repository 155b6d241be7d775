"""The interface's native bridge in the real program: the start-up lines of the boot report,
and a generated file handed to the Downloads folder."""
import base64
import os
import re

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from webapp import FakeServer, boot_lines, wait_for_route

BOOT_LINE = re.compile(r"^\[(\d+)\] (app-boot:(?:pre|post)-sync) onLine=true ls=0 ck=0 persist=[01] expiry=none"
                       r" href=/\S*$")


@test("bridge", program=WEB_PROGRAM)
def start_up_lines_reach_the_boot_report(ctx):
    FakeServer(ctx)
    wait_for_route(ctx.driver, "/sign_in/")
    lines = wait_until(lambda: (lambda got: got if len(got) >= 2 else None)(boot_lines(ctx)),
                       what="two lines in boot-report.log")
    check_eq(len(lines), 2, f"one start, two lines: {lines}")
    matched = [BOOT_LINE.match(line) for line in lines]
    check(all(matched), f"boot lines as the interface writes them without a session: {lines}")
    check_eq([m.group(2) for m in matched], ["app-boot:pre-sync", "app-boot:post-sync"], "line order")


SAVE = ("const done = arguments[arguments.length - 1];"
        "window.__TAMSKET_INTERNALS__.invoke('save_to_downloads', {fileName: arguments[0], base64Data: arguments[1]})"
        ".then(v => done({ok: v}), e => done({err: e}));")


@test("bridge", program=WEB_PROGRAM)
def a_file_exported_by_a_page_lands_in_downloads(ctx):
    FakeServer(ctx)
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    body = b"name,score\nAda,10\n\xe2\x9c\x93,1\n"
    data = base64.b64encode(body).decode()
    downloads = os.path.join(ctx.home.home, "Downloads")
    first = d.execute_async(SAVE, "Weekly report: Ada.csv", data)
    check_eq(first, {"ok": os.path.join(downloads, "Weekly report- Ada.csv")}, "saved path")
    second = d.execute_async(SAVE, "Weekly report: Ada.csv", data)
    check_eq(second, {"ok": os.path.join(downloads, "Weekly report- Ada (2).csv")}, "a second save keeps the first")
    for path in (first["ok"], second["ok"]):
        with open(path, "rb") as f:
            check_eq(f.read(), body, f"bytes of {path}")
    refused = d.execute_async(SAVE, "tool.sh", data)
    check("err" in refused, f"a kind that is not allowed is refused: {refused}")
    check_eq(sorted(os.listdir(downloads)), ["Weekly report- Ada (2).csv", "Weekly report- Ada.csv"],
             "the Downloads folder")
