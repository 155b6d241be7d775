"""The lesson viewer in the real program: a lesson's PDF renders in the web view, with the PDF
renderer's worker served by the app scheme and pages drawn at pixel ratio 1 on Linux. The
lesson's resources bundle leaves resources.zip in the Downloads folder."""
import base64
import io
import json
import subprocess
import zipfile

from harness import ROOT, WEB_PROGRAM, check, check_eq, test, wait_until
from test_stores import sign_in
from webapp import Console, FakeServer, click_button, execute_between_navigations, saved_download, wait_for_route

# The browser tests' fixtures: the two-page PDF (drawn with jsPDF) and the course tree.
FIXTURES = (f"import {{ twoPagePdf, lessonTree }} from 'file://{ROOT}/web/test/fake-server/lessons.mjs';"
            "process.stdout.write(JSON.stringify({ pdf: twoPagePdf().toString('base64'), tree: lessonTree() }));")

PAGE_STATUS = "const s = document.querySelector('.pdf-page-status'); return s ? s.textContent : null"
# Share of the first page's pixels that are not near white, and its drawing size against its laid-out size.
CANVAS = ("const c = document.querySelector('canvas.pdf-page[data-page=\"1\"]');"
          "if (!c || !c.style.width) return null;"
          "const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
          "let inked = 0; for (let i = 0; i < px.length; i += 4) if (px[i] < 200 || px[i + 1] < 200) inked++;"
          "return {inked: inked / (px.length / 4), width: c.width, css: parseFloat(c.style.width)};")
WORKER = ("const done = arguments[arguments.length - 1];"
          "fetch('/pdfjs/pdf.worker.min.mjs').then(r => done([r.url, r.status, r.headers.get('content-type')]),"
          " e => done(String(e)));")


def fixtures():
    r = subprocess.run(["node", "--input-type=module", "-e", FIXTURES], cwd=ROOT, capture_output=True, text=True,
                       timeout=60, stdin=subprocess.DEVNULL)
    check(r.returncode == 0, f"the fixtures were made: {r.stderr}")
    return json.loads(r.stdout)


def serve_lesson(fake, fx):
    fake.route("GET /api/v1/student/coursesv2/subjects", body={"data": [{
        "category_id": 5, "category_name": "Mathematics", "sub_categories": [{
            "sub_category_id": 41, "category_id": 5, "name": "Algebra", "thumbnail": "", "leaf_count": 5,
            "completed_leaf_count": 1, "purchased": True}]}]})
    fake.route("GET /api/v1/student/coursesv2/subject/courses", body={"data": [
        {"course_id": 7, "title": "Algebra Basics", "revision": "3", "tree_url": f"{fake.origin}/trees/7.json"}]})
    fake.route("GET /trees/7.json", body=fx["tree"])
    fake.route("GET /api/v1/student/coursesv2/files",
               body={"total": 1, "urls": {"120": f"{fake.api_base}/files/notes.pdf"}})
    fake.route("GET /api/v1/files/notes.pdf", raw=base64.b64decode(fx["pdf"]), type="application/pdf")
    fake.route("POST /api/v1/student/coursesv2/progress", body={"touched_new": False})
    fake.route("GET /api/v1/student/coursesv2/resources",
               body={"resources": {"901": f"{fake.origin}/res/901", "902": f"{fake.origin}/res/902"}})
    fake.route("GET /res/901", raw=b"section notes", type="application/pdf")
    fake.route("GET /res/902", raw=b"lesson notes", type="application/pdf")


@test("courses", program=WEB_PROGRAM)
def a_lessons_pdf_renders_in_the_window(ctx):
    fake = FakeServer(ctx)
    serve_lesson(fake, fixtures())
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    d.get("tamsket://localhost/app/my_courses/lesson/?sub_category_id=41&course_id=7&node_id=12")
    wait_for_route(d, "/app/my_courses/lesson/?sub_category_id=41&course_id=7&node_id=12")
    # from here on: the dashboard's requests cut short by leaving it are not this page's
    console = Console(ctx)
    wait_until(lambda: execute_between_navigations(d, PAGE_STATUS) == "Page 1 of 2", timeout=60,
               what=f"the PDF's page status (now {d.execute(PAGE_STATUS)!r})")
    drawn = wait_until(lambda: (lambda c: c if c and c["inked"] > 0.05 else None)(execute_between_navigations(d, CANVAS)), timeout=30,
                       what=f"ink on the first page ({d.execute(CANVAS)})")
    check(abs(drawn["width"] - drawn["css"]) <= 1, f"the page is drawn at pixel ratio 1: {drawn}")
    d.screenshot(ctx.artifact("lesson-pdf.png"))

    url, status, kind = d.execute_async(WORKER)
    check_eq((url, status), ("tamsket://localhost/pdfjs/pdf.worker.min.mjs", 200), "the worker comes from the app scheme")
    check(kind.startswith("text/javascript"), f"the worker is served as a script: {kind}")
    lines = console.lines()
    check(not [line for line in lines if "fake worker" in line.lower()], f"the renderer ran in its worker: {lines}")
    check_eq(console.problems(), [], "console errors and refusals on the lesson page")
    asked = fake.requests("GET", "/api/v1/files/notes.pdf")
    check(asked and (asked[-1].get("authorization") or "").startswith("Bearer "), f"the API's PDF got the token: {asked}")

    click_button(d, "Download Resources (2)")
    bundle = zipfile.ZipFile(io.BytesIO(saved_download(ctx, d, "resources.zip", toast="Saved 2 resources as resources.zip")))
    check_eq({n: bundle.read(n) for n in bundle.namelist()}, {"Notes.pdf": b"lesson notes", "Notes (2).pdf": b"section notes"},
             "the bundle's files")
