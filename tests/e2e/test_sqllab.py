"""The SQL lab in the real program: the engine module loads from the app scheme and compiles in
the web view under the shell's policy; a table is created, filled and read back, and after a
reload of the page its rows come back from the page's local storage; "Export" leaves the
database file in the Downloads folder."""
import datetime
import sqlite3
from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from test_stores import sign_in
from webapp import Console, FakeServer, click_button, find_when_shown, saved_download, wait_for_route

LAB = "tamsket://localhost/virtual_labs/sql/"

RESULT_ROWS = ("const t = document.querySelector('table[aria-label=\"Query results\"]');"
               "return t ? [...t.querySelectorAll('tbody tr')].map(r => [...r.cells].map(c => c.textContent)) : null")


def open_lab(d):
    d.get(LAB)
    wait_for_route(d, "/virtual_labs/sql/")
    find_when_shown(d, ".sql-lab .cm-content", timeout=60)
    wait_until(lambda: d.execute("const b = [...document.querySelectorAll('button')]"
                                 ".find(b => b.textContent.trim() === 'Run Query'); return !!b && !b.disabled"),
               timeout=60, what="the engine ready (Run Query enabled)")


def run(d, text):
    """Types `text` into the emptied editor, runs it and gives the message the run showed."""
    before = d.execute("return Number(document.querySelector('[data-testid=sql-results]').dataset.run)")
    editor = find_when_shown(d, ".sql-lab .cm-content")
    d.click(editor)
    d.execute("const v = document.querySelector('.sql-lab .cm-content');"
              "const s = getSelection(); s.selectAllChildren(v);")
    d.send_keys(editor, text)
    d.execute("[...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Run Query').click()")
    return wait_until(lambda: d.execute(
        "const r = document.querySelector('[data-testid=sql-results]');"
        "const m = document.querySelector('[data-testid=sql-message]');"
        "return Number(r.dataset.run) > arguments[0] && m ? m.textContent : null", before),
        timeout=20, what=f"the message of {text!r}")


@test("sqllab", program=WEB_PROGRAM)
def rows_are_stored_and_come_back_after_a_reload(ctx):
    d = ctx.driver
    console = Console(ctx)
    FakeServer(ctx)
    # An enrolled learner: the lab is behind the sign-in and the enrolment check.
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    open_lab(d)
    check_eq(d.execute("return document.querySelector('[data-testid=sql-message]')"), None, "no message before a run")
    message = run(d, "CREATE TABLE pets (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20))")
    check("1 statement executed successfully" in message, f"the table is created: {message!r}")
    message = run(d, "INSERT INTO pets (name) VALUES ('Rex'); INSERT INTO pets (name) VALUES ('Tom')")
    check("2 statements executed successfully. 2 rows affected." in message, f"two rows inserted: {message!r}")
    message = run(d, "SELECT id, name FROM pets ORDER BY id")
    check("2 rows returned" in message, f"the rows are read: {message!r}")
    check_eq(d.execute(RESULT_ROWS), [["1", "Rex"], ["2", "Tom"]], "the rows in the result table")

    d.execute("location.reload()")
    open_lab(d)
    check_eq(d.execute(RESULT_ROWS), None, "the reloaded page starts without a result")
    run(d, "SELECT id, name FROM pets ORDER BY id")
    check_eq(d.execute(RESULT_ROWS), [["1", "Rex"], ["2", "Tom"]], "the rows after the reload")

    click_button(d, "Export")
    name = f"default_{datetime.date.today().isoformat()}.db"
    data = saved_download(ctx, d, name, toast="Database exported successfully")
    check_eq(data[:15], b"SQLite format 3", "the export is a database file")
    db = sqlite3.connect(f"file:{ctx.home.home}/Downloads/{name}?mode=ro", uri=True)
    try:
        check_eq(db.execute("SELECT id, name FROM pets ORDER BY id").fetchall(), [(1, "Rex"), (2, "Tom")], "the exported rows")
    finally:
        db.close()
    problems = [p for p in console.problems() if "sql" in p.lower() or "wasm" in p.lower() or "SECURITY" in p]
    check_eq(problems, [], "no engine or policy errors on the console")
