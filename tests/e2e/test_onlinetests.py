"""Taking an online test in the real program: the test list and a question picture laid out in
the data folder as the native side stores them, the instruction page, the real window in full
screen, the picture from the asset protocol, and the submission kept or uploaded."""
import base64
import json
import os
import subprocess
import time
from datetime import datetime, timedelta, timezone

from harness import BUILD, WEB_PROGRAM, check, check_eq, png_bytes, test, wait_until
from test_plugins import start_window_manager
from test_stores import sign_in
from test_web import check_painted, settled
from webapp import Console, FakeServer, find_when_shown, wait_for_route

USER_ID = "301"
TEST_ID = "7"
PICTURE_URL = "https://cdn.example.test/q/pic-1.png"
# The native image cache's name for that address: its path, '/' made '_'.
PICTURE_FILE = "q_pic-1.png"


def make_png(width, height):
    """An RGB picture in two colours, drawn here."""
    row = b"".join(bytes((200, 40, 40) if x < width // 2 else (40, 40, 200)) for x in range(width))
    return png_bytes(width, height, [row] * height)


def b64(text):
    return base64.b64encode(text.encode()).decode()


def test_entry():
    now = datetime.now(timezone.utc)
    iso = lambda t: t.strftime("%Y-%m-%dT%H:%M:%S.000Z")  # noqa: E731
    option = lambda i, t: {"oto_id": i, "oto_option": b64(t), "oto_blob": "[]"}  # noqa: E731
    return {
        "overview": {"ot_id": TEST_ID, "ot_title": "Numbers", "ot_desc": "A short test", "ot_total_marks": 2,
                     "ot_duration": 30, "ot_negative_marking": 0, "ot_passing_percentage": 50,
                     "ot_maximum_attempts": -1, "ot_start_date": iso(now - timedelta(hours=1)),
                     "ot_end_date": iso(now + timedelta(hours=1)), "ot_result_declared": 0,
                     "ot_no_of_questions": 2, "total_attempts": 0, "attempt_ids": "", "attempted_at": ""},
        "details": {"questions": [
            {"otq_id": "q1", "otq_question": b64("Which is a prime?"), "otq_question_type": "SINGLE_CHOICE",
             "otq_blob": json.dumps([PICTURE_URL]), "options": [option("o1", "Four"), option("o2", "Seven")]},
            {"otq_id": "q2", "otq_question": b64("Six times seven?"), "otq_question_type": "BLANK",
             "otq_blob": "[]", "options": []},
        ]},
        "attempts": [],
    }


def lay_out_cache(app_data):
    """The list file fetch_test_v2 writes and the picture its image download stores."""
    cache = os.path.join(app_data, "cache")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, f"{USER_ID}-tests-list-v2.json"), "w") as f:
        json.dump({"data": [test_entry()], "timestamp": int(time.time() * 1000)}, f)
    pictures = os.path.join(app_data, "27012022", USER_ID, TEST_ID)
    os.makedirs(pictures, exist_ok=True)
    path = os.path.join(pictures, PICTURE_FILE)
    with open(path, "wb") as f:
        f.write(make_png(48, 24))
    return path


def harness_finds(app_data):
    """What the program's own lookup answers for the picture."""
    r = subprocess.run([os.path.join(BUILD, "tools", "tamsket-harness"), "--data", app_data, "find_cached_image",
                        json.dumps({"s3Url": PICTURE_URL, "userId": USER_ID, "testId": TEST_ID})],
                       capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
    return r.stdout.strip().splitlines()[-1] if r.stdout.strip() else r.stderr


def button(d, label, timeout=20):
    """The enabled button whose text is `label`, once shown."""
    return wait_until(lambda: d.execute(
        "return [...document.querySelectorAll('button')].find(b => b.textContent.trim() === arguments[0]"
        " && !b.disabled && b.offsetParent !== null) || null", label), timeout=timeout, what=f"the button {label!r}")


def submission_seen(ctx, fake, attempt_id):
    """The record of this attempt: still in the submission map file, or in the upload received."""
    try:
        with open(os.path.join(ctx.home.app_data, "cache", f"{USER_ID}-submission-map.json")) as f:
            record = json.loads(json.load(f)["data"]).get(TEST_ID)
        if record and record.get("attempt_id") == attempt_id:
            return record
    except (FileNotFoundError, ValueError, KeyError):
        pass
    for r in fake.requests("POST", "/sapi/v1/sync/attempts"):
        for paper in r["body"] or []:
            if paper.get("attempt_id") == attempt_id:
                return paper
    return None


@test("onlinetests", program=WEB_PROGRAM)
def a_test_is_taken_in_full_screen_with_its_stored_picture(ctx):
    picture = lay_out_cache(ctx.home.app_data)
    check_eq(harness_finds(ctx.home.app_data), "ok " + json.dumps(picture), "the native lookup finds the laid-out picture")
    wm = start_window_manager(ctx.home.env)

    def stop_wm():
        wm.terminate()
        wm.wait(timeout=10)
    ctx.on_close(stop_wm)
    fake = FakeServer(ctx)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    d.execute("location.href = '/test/instruction/?id=7';")
    wait_for_route(d, "/test/instruction/?id=7")
    # From here on: the dashboard's requests cut short by leaving it are not this test's.
    console = Console(ctx)
    d.click(find_when_shown(d, "input[type=checkbox]"))
    d.click(button(d, "Start Test"))
    wait_until(lambda: d.url().startswith("tamsket://localhost/test/?"), what="the test page")
    attempt_id = d.execute("return new URLSearchParams(location.search).get('attempt_id')")
    check(attempt_id.startswith("duzivev-"), f"an offline attempt id: {attempt_id}")

    check_eq(d.invoke("plugin:window|is_fullscreen", {"label": "main"}), {"ok": False}, "not full screen before OK")
    d.click(button(d, "OK"))
    wait_until(lambda: d.invoke("plugin:window|is_fullscreen", {"label": "main"}) == {"ok": True},
               what="the window in full screen")

    shown = wait_until(lambda: d.execute(
        "const i = document.querySelector('img.test-picture');"
        "return i && i.complete && i.naturalWidth > 0 && !i.hidden ? [i.src, i.naturalWidth, i.naturalHeight] : null"),
        what="the question's picture loaded")
    check(shown[0].startswith("asset://localhost/"), f"the picture came from the asset protocol: {shown[0]}")
    check_eq(shown[1:], [48, 24], "the picture's natural size")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("test-page.png")))

    d.click(wait_until(lambda: d.execute(
        "return [...document.querySelectorAll('[role=radio]')].find(b => b.textContent.includes('Seven')) || null"),
        what="the option Seven"))
    wait_until(lambda: d.execute("return document.querySelector('[role=radio][aria-checked=true]')?.textContent || ''")
               .endswith("Seven"), what="Seven chosen")
    d.click(button(d, "Finish Test"))
    d.click(button(d, "Yes, Submit"))
    record = wait_until(lambda: submission_seen(ctx, fake, attempt_id), timeout=30, what="the submission record")
    check_eq(record["answers"], {"q1": {"ques_id": "q1", "answer": "o2", "ques_type": "SINGLE_CHOICE"}}, "answers sent")
    check_eq([record["test_id"], record["user_id"]], [TEST_ID, USER_ID], "test and user of the record")
    wait_for_route(d, "/app/online_test/")
    wait_until(lambda: d.invoke("plugin:window|is_fullscreen", {"label": "main"}) == {"ok": False},
               what="full screen left after the submission")
    check_eq(d.execute(f"return localStorage.getItem('test_{attempt_id}')"), None, "the saved state is gone")
    check_eq(console.problems(), [], "console errors while the test was taken")
