"""Signing in through the interface in the real program, against the fake platform server; the
session survives a restart of the program with the same folders."""
from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from test_web import check_painted, settled
from webapp import FakeServer, boot_lines, sign_in, wait_for_route

SIDEBAR_USER = "const u = document.querySelector('.sidebar-user'); return u && u.innerText.includes('Lena Learner')"

STORED = "return {token: localStorage.getItem('token'), expiry: localStorage.getItem('token_expiry')}"


@test("signin", program=WEB_PROGRAM)
def a_signed_in_learner_stays_signed_in_after_a_restart(ctx):
    fake = FakeServer(ctx)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    logins = fake.requests("POST", "/api/v1/auth/login")
    check_eq([r["body"] for r in logins], [{"identity": "learner@example.test", "password": "learner-pass"}],
             "one login request with the typed credentials")
    before = d.execute(STORED)
    check(before["token"] and before["token"].count(".") == 2 and before["expiry"], f"a token is stored: {before}")
    wait_until(lambda: d.execute(SIDEBAR_USER), what="the learner frame")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("signed-in.png")))

    seen, boot_seen = len(fake.log()), len(boot_lines(ctx))
    ctx.restart()
    d = ctx.driver
    check_eq(d.execute("return performance.getEntriesByType('navigation')[0].name"),
             "tamsket://localhost/index.html", "the restarted program's first page")
    # Without a session the index page sends the visitor to sign-in (suite "web").
    wait_for_route(d, "/app/")
    check_eq(d.execute(STORED), before, "the stored token after the restart")
    check_eq(len(fake.requests("POST", "/api/v1/auth/login")), 1, "no second login")
    wait_until(lambda: d.execute(SIDEBAR_USER), what="the learner frame after the restart")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("after-restart.png")))
    # The restarted interface checks the stored session with the server, with the stored token.
    bearer = f"Bearer {before['token']}"
    wait_until(lambda: [r for r in fake.log()[seen:] if (r["method"], r["path"], r["authorization"]) ==
                        ("POST", "/api/v1/auth/sync", bearer)], what="a session sync with the stored token")
    # and its boot lines see the stored session.
    expiry = f" ls=1 ck=0 persist=1 expiry={before['expiry']} "
    wait_until(lambda: [line for line in boot_lines(ctx)[boot_seen:] if "app-boot:pre-sync" in line and expiry in line],
               what=f"a boot line with{expiry}after the restart")
