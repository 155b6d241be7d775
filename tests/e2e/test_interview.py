"""The AI interview in the real program with the automation build's mock capture devices: the
camera turns on, the photo reaches the server as a JPEG, one recorded answer reaches the
transcription as a file whose bytes are what its type says, and the interviewer's clip plays."""
import base64

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from test_web import check_painted, settled
from webapp import FakeServer, find_when_shown, sign_in, wait_for_route

SETS = {"data": [{"id": 1, "title": "Short set", "questions": ["Tell me about yourself."]}]}
# the first bytes of each container the web view may record
MAGIC = {"audio/webm": "1a45dfa3", "audio/ogg": "4f676753", "audio/wav": "52494646"}


def text_shown(d, s):
    return d.execute("return document.body.innerText.includes(arguments[0])", s)


def click_button(d, label):
    d.execute("""
      const b = [...document.querySelectorAll('button')].find((x) => x.innerText.trim() === arguments[0] && !x.disabled);
      if (!b) throw new Error('no button ' + arguments[0]);
      b.click();""", label)


def button_ready(d, label):
    return d.execute("return [...document.querySelectorAll('button')].some((x) => x.innerText.trim() === arguments[0] && !x.disabled)", label)


@test("interview", program=WEB_PROGRAM)
def one_answer_with_the_mock_camera_and_microphone(ctx):
    fake = FakeServer(ctx)
    fake.route("GET /sapi/v1/ai/hr_sets", body=SETS)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    d.get("tamsket://localhost/ai_interview/?type=hr")
    wait_for_route(d, "/ai_interview/?type=hr")
    d.click(find_when_shown(d, "button.question-set"))
    click_button(d, "Continue to device check")
    wait_until(lambda: text_shown(d, "Camera on"), timeout=30, what='"Camera on"')
    wait_until(lambda: d.execute("const v = document.querySelector('video[aria-label=\"Your camera\"]'); return v && v.videoWidth > 0"),
               what="camera frames")
    click_button(d, "Capture photo and start interview")
    wait_until(lambda: fake.requests("POST", "/sapi/v1/ai/image_analyzer"), timeout=20, what="the photo upload")
    photo = base64.b64decode(fake.requests("POST", "/sapi/v1/ai/image_analyzer")[0]["body"]["image"])
    check(len(photo) > 1000 and photo[:3] == b"\xff\xd8\xff", f"the photo is a JPEG ({len(photo)} bytes)")

    wait_until(lambda: text_shown(d, "Question 1 of 1"), what="the first question")
    wait_until(lambda: d.execute("const v = document.querySelector('video.interviewer-clip');"
                                 "return !!v && v.src.startsWith('blob:') && v.readyState >= 2 && v.currentTime > 0"),
               timeout=20, what="the interviewer clip playing")
    click_button(d, "Start answering")
    wait_until(lambda: button_ready(d, "Finish interview"), timeout=20, what="the answer's submit button")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("interview-question.png")))
    click_button(d, "Finish interview")

    wait_until(lambda: fake.requests("POST", "/sapi/v1/ai/wisper"), timeout=30, what="the answer upload")
    upload = fake.requests("POST", "/sapi/v1/ai/wisper")[0]["fields"]
    f = upload["file"]
    check(f["size"] > 0, f"the recording is not empty ({f['size']} bytes)")
    check_eq((upload["model"], upload["language"]), ("whisper-1", "en"), "the transcription fields")
    if f["type"] == "audio/mp4":
        check_eq(f["head"][8:16], "66747970", "an mp4 recording starts with its ftyp box")
    else:
        check_eq(f["head"][:8], MAGIC.get(f["type"], "?"), f"the bytes of {f['filename']} are {f['type']}")
    check(f["filename"].rsplit(".", 1)[-1] in f["type"], f"{f['filename']} is named for {f['type']}")
    wait_until(lambda: fake.requests("POST", "/sapi/v1/ai/save_interview_result"), timeout=60, what="the saved interview")
