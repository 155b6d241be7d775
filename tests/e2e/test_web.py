"""The web interface's export in the real program: the index page loads and routes without
console errors or policy violations, and the sign-in page and both frames are painted."""
import os
import subprocess
import time

from harness import WEB_PROGRAM, check, check_eq, read_png, screen_pixels, test, wait_until, write_png
from webapp import POLICY_WATCH, Console, FakeServer, find_when_shown, sign_in, wait_for_route


def read_png_pixels(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    width, height, px, rows = read_png(path)
    return width, height, [[tuple(line[x:x + 3]) for x in range(0, width * px, px)] for line in rows]


def painted_share(width, height, px, rows):
    """(number of colours, share of the commonest) over every fifth pixel of every fifth row."""
    counts = {}
    for line in rows[::5]:
        for x in range(0, width * px, 5 * px):
            key = bytes(line[x:x + 3])
            counts[key] = counts.get(key, 0) + 1
    return len(counts), max(counts.values()) / sum(counts.values())


def is_painted(width, height, px, rows):
    """A drawn page: window-sized, many colours, none covering nearly all of it."""
    colours, top = painted_share(width, height, px, rows)
    return width >= 800 and height >= 500 and colours >= 24 and top < 0.95


def check_painted(path):
    """The screenshot shows a drawn page: many colours, none covering nearly all of it."""
    width, height, px, rows = read_png(path)
    colours, top = painted_share(width, height, px, rows)
    check(width >= 800 and height >= 500, f"{path}: a window-sized shot ({width}x{height})")
    check(colours >= 24 and top < 0.95, f"{path} is painted: {colours} colours, the commonest covers {top:.0%}")


def same_picture(a, b):
    """Whether two pictures (width, height, px, rows) agree on nearly every sampled pixel (a spinner
    or a caret may move between them)."""
    (wa, ha, pa, ra), (wb, hb, pb, rb) = a, b
    if (wa, ha) != (wb, hb):
        return False
    differ = total = 0
    for la, lb in zip(ra[::5], rb[::5]):
        for x in range(0, wa, 5):
            total += 1
            if any(abs(la[x * pa + c] - lb[x * pb + c]) > 16 for c in range(3)):
                differ += 1
    return differ / total < 0.05


def painted_on_screen(ctx, d, name):
    """Waits until the window, as the display shows it (what a user sees; a WebDriver screenshot
    is the web view drawing itself once more on request), holds a drawn page that stays for half a
    second, and keeps it as NAME.png. Called once the page settled, so the picture is that page
    and not a frame of the previous one. A window that stays blank fails, with the page's state."""
    start, shots = time.monotonic(), []

    def painted():
        width, height, rows = screen_pixels()
        shots.append((time.monotonic(), (width, height, 3, rows)))
        if not is_painted(*shots[-1][1]):
            shots.clear()
            return False
        if not same_picture(shots[0][1], shots[-1][1]):
            del shots[:-1]  # the page is still changing: the half second starts again
            return False
        return shots[-1][0] - shots[0][0] >= 0.5
    try:
        wait_until(painted, timeout=30, interval=0.1, what=f"the {name} painted on the screen")
    except AssertionError:
        width, height, rows = screen_pixels()
        colours, top = painted_share(width, height, 3, rows)
        state = d.execute("return {path: location.pathname, loader: !!document.querySelector('.screen_loader'),"
                          " frame: !!document.querySelector('.frame'), visibility: document.visibilityState}")
        path = write_png(ctx.artifact(f"{name}.png"), width, height, rows)
        raise AssertionError(f"{path}: the window shows no painted page for 30 s after it settled ({colours} colours,"
                             f" the commonest covering {top:.0%}); the page: {state}") from None
    waited = time.monotonic() - start
    width, height, _, rows = shots[-1][1]
    write_png(ctx.artifact(f"{name}.png"), width, height, rows)
    if waited > 3:
        print(f"  {ctx.name}: the {name} was painted on the screen {waited:.1f} s after the page settled", flush=True)


def settled(d):
    """Waits for the frame's screen loader to go, then for fonts and two frames, so a screenshot
    shows the page as drawn (with fast painting, two frames can pass while the loader still
    covers the page)."""
    wait_until(lambda: d.execute("return !document.querySelector('.screen_loader')"), what="the screen loader to go")
    d.execute_async("const done = arguments[arguments.length - 1];"
                    "document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));")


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
    find_when_shown(d, "label[for=username]")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("sign-in.png")))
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


@test("web", program=WEB_PROGRAM)
def both_frames_are_painted_with_their_menus(ctx):
    FakeServer(ctx)
    console = Console(ctx)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    wait_until(lambda: d.execute("const u = document.querySelector('.sidebar-user'); return u && u.innerText.includes('Lena Learner')"),
               what="the learner sidebar's user block")
    labels = d.execute("return [...document.querySelectorAll('nav[aria-label=\"Learner menu\"] .nav-label')].map(e => e.textContent)")
    check(labels[:3] == ["Dashboard", "My Courses", "My Labs"], f"learner menu labels: {labels}")
    check(d.execute("return document.querySelectorAll('nav svg.nav-icon').length") >= len(labels), "every entry has its icon")
    settled(d)
    painted_on_screen(ctx, d, "learner-frame")

    d.execute("localStorage.clear(); document.cookie = 'token=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT';"
              "location.href = '/sign_in/';")
    sign_in(d, "admin@example.test", "admin-pass", "/panel/")
    wait_until(lambda: d.execute("const h = document.querySelector('nav[aria-label=\"Staff menu\"] h2'); return h && h.textContent") == "Admin",
               what="the staff sidebar's caption")
    settled(d)
    painted_on_screen(ctx, d, "staff-frame")
    check_eq(console.problems(), [], "console errors and refusals in the frames")


def saturated(rows, rect):
    """Pixels of strong colour inside rect (x, y, w, h): a colour glyph has many, a missing-glyph box none."""
    x, y, w, h = (int(round(v)) for v in rect)
    return sum(1 for row in rows[y:y + h] for r, g, b in row[x:x + w] if max(r, g, b) - min(r, g, b) > 80)


@test("web", program=WEB_PROGRAM)
def the_notices_emoji_render_in_colour(ctx):
    families = subprocess.run(["fc-list", ":charset=1f389", "family"], capture_output=True, text=True).stdout
    check("Noto Color Emoji" in families, f"a colour emoji font covers U+1F389 (scripts/setup): {families!r}")
    FakeServer(ctx)
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    find_when_shown(d, "label[for=username]")
    # A notice as the toasts draw it, in the interface's own font stack, and its plain twin.
    rects = d.execute(
        "const make = (text, id) => { const s = document.createElement('span'); s.id = id; s.textContent = text;"
        " s.className = 'toast-message'; s.style.cssText = 'position:fixed;top:' + (id === 'e2e-emoji' ? 40 : 140) +"
        " 'px;left:40px;font-size:64px;line-height:1;color:#333;background:#fff;z-index:99999';"
        " document.body.appendChild(s); const r = s.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; };"
        "return [make('\U0001F389\U0001F504', 'e2e-emoji'), make('AB', 'e2e-plain')];")
    settled(d)
    _, _, rows = read_png_pixels(d.screenshot(ctx.artifact("emoji.png")))
    emoji, plain = saturated(rows, rects[0]), saturated(rows, rects[1])
    check(plain < 20, f"plain dark text has no strong colour ({plain} pixels)")
    check(emoji > 400, f"the emoji are drawn in colour, not as empty boxes ({emoji} coloured pixels)")
