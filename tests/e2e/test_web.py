"""The web interface's export in the real program: the index page loads and routes without
console errors or policy violations."""
import os

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from webapp import POLICY_WATCH, Console, FakeServer, wait_for_route


@test("web", program=WEB_PROGRAM)
def the_exported_index_page_shows_in_the_window(ctx):
    check(os.access(WEB_PROGRAM, os.X_OK), f"{WEB_PROGRAM} is built (tests/e2e/run.sh builds it)")
    FakeServer(ctx)
    console = Console(ctx)
    d = ctx.driver
    # The start page is the export's index page; without a session it sends the visitor to
    # the sign-in page.
    check_eq(d.execute("return performance.getEntriesByType('navigation')[0].name"),
             "tamsket://localhost/index.html", "the page the window loaded")
    wait_for_route(d, "/sign_in/")
    wait_until(lambda: d.execute("const h = document.querySelector('h1'); return h && h.textContent") == "Sign In",
               what="the sign-in heading")
    check_eq(d.title(), "Sign In | Tamsket", "page title")
    check(d.execute("return !!document.getElementById('__next') && !!document.getElementById('__NEXT_DATA__')"),
          "the page is the interface's export")
    check(d.execute("return typeof window.__TAMSKET_INTERNALS__.invoke") == "function", "the page has the bridge")
    shot = d.screenshot(ctx.artifact("index.png"))
    check(os.path.getsize(shot) > 1000, "screenshot has content")
    d.execute(POLICY_WATCH)
    check_eq(console.problems(), [], "console errors and refusals while the interface started")

    # The watch is not blind: an inline handler, which the page's policy does not allow, is
    # refused, and the refusal reaches both the page and the console.
    d.execute("const b = document.createElement('button'); b.setAttribute('onclick', 'window.__e2eInline = 1');"
              "document.body.appendChild(b); b.click();")
    got = wait_until(lambda: d.execute("return window.__e2eViolations"), what="the inline handler's refusal")
    check(got[0].startswith("script-src"), f"refused by the script policy: {got}")
    check_eq(d.execute("return window.__e2eInline === undefined"), True, "the inline handler did not run")
    wait_until(lambda: console.problems(), what="the refusal on the console")
