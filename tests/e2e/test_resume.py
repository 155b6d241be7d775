"""The résumé home in the real program: "Download PDF" on a stored résumé draws it with the
bundled fonts, captures it from the web view's canvas and saves the PDF into Downloads: one page,
its text layer in every script the learner wrote (Chinese from the system's fonts)."""
import json
import os
import subprocess

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from test_web import check_painted, settled
from webapp import FakeServer, find_when_shown, sign_in, wait_for_route

PROFILE = {"name": "Lena Śarmā Ελένη", "email": "lena@mail.test", "phone": "98765 43210", "url": "https://lena.dev",
           "location": "Pune, 北京"}
SUMMARY = "Student who builds small web tools: Ёлка, शर्मा, ₹15 LPA."
SECTION = json.dumps([
    {"id": "profile-1", "name": "profile", "values": PROFILE},
    {"id": "summary-1", "name": "summary", "values": SUMMARY},
    {"id": "settings-1", "name": "settings", "values": {"fontFamily": "Merriweather"}},
])
RECORD = {"id": 7, "file_name": "Lena CV", "section": SECTION, "theme_color": "#289DE9", "font_size": 11,
          "score": 0, "updated_at": "2025-01-07T10:00:00.000Z"}
BUTTON = 'button[aria-label="Download PDF of Lena CV"]'


@test("resume", program=WEB_PROGRAM)
def download_pdf_saves_a_pdf_into_downloads(ctx):
    fake = FakeServer(ctx)
    fake.route("GET /sapi/v1/admin/resume", body={"data": [RECORD]})
    fake.route("GET /sapi/v1/resume_templates", body={"data": []})
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    d.get("tamsket://localhost/app/resume/")
    wait_for_route(d, "/app/resume/")
    d.click(find_when_shown(d, BUTTON))
    saved = os.path.join(ctx.home.home, "Downloads", "Lena_CV.pdf")
    wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, timeout=60, what=saved)
    wait_until(lambda: d.execute("return document.body.innerText.includes('Saved Lena_CV.pdf to Downloads.')"),
               what="the saved notice")
    with open(saved, "rb") as f:
        data = f.read()
    check_eq(data[:5], b"%PDF-", "the file is a PDF")
    # a captured page, not an empty one: the page image is a sizeable JPEG
    check(b"/DCTDecode" in data and len(data) > 20_000, f"the PDF holds the page image ({len(data)} bytes)")
    check(d.execute("return document.fonts.check('700 12px \"Merriweather\"')"), "the bundled font was loaded for the capture")
    info = subprocess.run(["pdfinfo", saved], capture_output=True, text=True, check=True).stdout
    check("Pages:           1\n" in info, f"a one-page résumé makes a one-page PDF: {info}")
    text = "".join(subprocess.run(["pdftotext", saved, "-"], capture_output=True, text=True, check=True).stdout.split())
    for want in (PROFILE["name"], PROFILE["location"], SUMMARY):
        check("".join(want.split()) in text, f"{want!r} in the text layer: {text!r}")
    check_eq(fake.requests("POST", "/sapi/v1/admin/resume"), [], "nothing is created on the server")
    settled(d)
    check_painted(d.screenshot(ctx.artifact("resume-home.png")))
