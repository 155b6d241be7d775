"""The interface's local databases in the real program: each file appears in the configuration
folder at the moment its store first needs it (sign-in, start-up, return online, the set-up
page), with the tables, columns, indexes and metadata rows the stores create."""
import base64
import os
import sqlite3
import time

from harness import WEB_PROGRAM, check, check_eq, test, wait_until
from webapp import FakeServer, sign_in, wait_for_route

# Columns as PRAGMA table_info gives them: name, type, notnull, default, primary key.
T, I = "TEXT", "INTEGER"
ROWID = ("id", I, 0, None, 1)


def nn(name, kind, default=None):
    return (name, kind, 1, default, 0)


def col(name, kind, default=None):
    return (name, kind, 0, default, 0)


META = [("key", T, 0, None, 1), nn("value", T)]

# file → (tables → columns, named indexes, metadata table and the rows it must hold)
FILES = {
    "cache.db": ({
        "api_cache": [ROWID, nn("user_id", I), nn("role_id", I), nn("url", T), nn("method", T, "'GET'"),
                      nn("response_data", T), nn("category", T), nn("timestamp", I), nn("ttl", I), nn("size", I),
                      nn("last_accessed", I), nn("version", T, "'2.0.0'")],
        "cache_metadata": META,
    }, {"idx_user_url", "idx_category", "idx_timestamp", "idx_role_id"}, ("cache_metadata", {"version": "2.0.0"})),
    "cache_progress.db": ({
        "cache_progress": [ROWID, nn("user_id", I), nn("course_id", I), col("section_id", I), nn("cached_at", I),
                           col("status", T, "'completed'")],
        "user_cache_status": [("user_id", I, 0, None, 1), nn("total_courses", I), nn("cached_courses", I),
                              col("is_complete", I, "0"), nn("last_updated", I)],
    }, {"idx_user_course"}, None),
    "course_trees_v2.db": ({
        "course_trees": [("course_id", T, 0, None, 1), nn("revision", T), nn("title", T), nn("thumbnail", T, "''"),
                         nn("tree_json", T), nn("timestamp", I)],
        "course_tree_metadata": META,
    }, set(), ("course_tree_metadata", {"version": "1.0.0"})),
    "cached_images.db": ({
        "cached_images": [ROWID, nn("url", T), nn("data_url", T), nn("mime_type", T, "'image/jpeg'"),
                          nn("file_size", I), nn("timestamp", I), nn("last_accessed", I)],
        "image_metadata": META,
    }, {"idx_image_url"}, ("image_metadata", {"version": "1.0.0"})),
    "global_cache.db": ({
        "global_cache": [ROWID, nn("endpoint", T), nn("response_data", T), nn("timestamp", I), nn("last_checked", I)],
        "global_cache_metadata": META,
    }, {"idx_global_cache_endpoint"},
        ("global_cache_metadata", {"version": "1.0.0", "installed": "0", "last_update": "0"})),
    "duzivev_attendance.db": ({
        "pending_attendance": [ROWID, nn("user_id", I), nn("lecture_id", T), nn("student_id", I),
                               nn("student_name", T, "''"), nn("is_present", I), col("reason", T),
                               nn("server_attendance_id", T, "''"), nn("category_id", I, "0"),
                               nn("category_name", T, "''"), nn("sub_category_id", I, "0"),
                               nn("sub_category_name", T, "''"), nn("division_id", T, "''"),
                               nn("division_name", T, "''"), nn("updated_at", I), nn("status", T, "'pending'"),
                               nn("retry_count", I, "0"), col("last_error", T)],
    }, {"idx_att_user_lecture"}, None),
    "duzivev_quiz_results.db": ({
        "pending_quiz_results": [ROWID, nn("quiz_id", I), nn("user_id", I), nn("total_questions", I),
                                 nn("correct_answers", I), nn("timestamp", I), col("synced", I, "0")],
    }, {"idx_user_synced"}, None),
    "duzivev_ide.db": ({
        "ide_meta": [("key", T, 0, None, 1), col("value", T)],
        "ide_projects": [("local_id", T, 0, None, 1), col("user_id", I), nn("language_id", I), nn("project_name", T),
                         nn("code", T, "''"), nn("stdin", T, "''"), nn("keep_on_device", I, "1"),
                         nn("sync_enabled", I, "0"), col("server_id", T), col("synced_hash", T),
                         col("claimed_from", T), nn("code_cleared", I, "0"), nn("local_rev", I, "1"),
                         nn("sync_status", T, "'local'"), nn("pending_delete", I, "0"), col("last_error", T),
                         nn("retry_count", I, "0"), nn("next_retry_at", I, "0"), col("pushed_fingerprints", T),
                         nn("created_at", I), nn("updated_at", I)],
        "ide_settings": [("user_id", I, 0, None, 1), nn("conflict_policy", T, "'keep_both'"),
                         nn("default_sync", I, "0")],
    }, {"idx_ide_user_lang", "idx_ide_sync"}, ("ide_meta", {"schema_version": "1"})),
    "analytics_events.db": ({
        "event_queue": [ROWID, nn("uuid", T), nn("user_id", I), nn("payload", T), nn("created_at", I),
                        nn("retry_count", I, "0")],
    }, {"idx_event_user_created"}, None),
}

LEARNER = FILES.keys() - {"global_cache.db", "duzivev_attendance.db"}
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=")


def db_files(ctx):
    """The database files in the configuration folder (without their -wal/-shm companions)."""
    try:
        names = os.listdir(ctx.home.app_config)
    except FileNotFoundError:
        return set()
    return {n for n in names if n.endswith(".db")}


def query(ctx, name, sql, *args):
    con = sqlite3.connect(f"file:{os.path.join(ctx.home.app_config, name)}?mode=ro", uri=True, timeout=10)
    try:
        return con.execute(sql, args).fetchall()
    finally:
        con.close()


def schema(ctx, name):
    """Tables with their columns, and the named indexes, as the file holds them now."""
    tables = {t: [tuple(c[1:]) for c in query(ctx, name, f"PRAGMA table_info({t})")]
              for (t,) in query(ctx, name, "SELECT name FROM sqlite_master WHERE type = 'table'"
                                           " AND name NOT LIKE 'sqlite_%'")}
    indexes = {i for (i,) in query(ctx, name, "SELECT name FROM sqlite_master WHERE type = 'index'"
                                              " AND name NOT LIKE 'sqlite_autoindex_%'")}
    return tables, indexes


def meta_rows(ctx, name, table):
    return dict(query(ctx, name, f"SELECT key, value FROM {table}"))


def check_file(ctx, name):
    """Waits for `name` to appear with its whole schema (the store creates it right after the
    load), then compares it and its metadata rows with what the store must write."""
    tables, indexes, meta = FILES[name]
    # Read only once the program's connection has switched the file to its write-ahead log:
    # until then a reader's lock would hold the program's writes back.
    wait_until(lambda: name in db_files(ctx) and os.path.exists(os.path.join(ctx.home.app_config, name + "-wal")),
               timeout=30, what=f"{name} (now: {db_files(ctx)})")
    try:
        wait_until(lambda: schema(ctx, name) == (tables, indexes), timeout=30, interval=0.25)
    except AssertionError:
        pass  # the comparison below shows what differs
    check_eq(schema(ctx, name), (tables, indexes), f"{name} tables and indexes")
    if meta:
        table, rows = meta
        wait_until(lambda: rows.items() <= meta_rows(ctx, name, table).items(), timeout=30,
                   what=f"the rows {rows} in {name} {table}")


def write(ctx, name, *statements):
    """Changes a file while the program is closed, as an older version of it could have left it."""
    con = sqlite3.connect(os.path.join(ctx.home.app_config, name), isolation_level=None)
    try:
        for sql, *args in statements:
            con.execute(sql, args)
    finally:
        con.close()


def column_text(c):
    name, kind, notnull, default, pk = c
    return " ".join([name, kind] + ["NOT NULL"] * notnull + [f"DEFAULT {default}"] * (default is not None) +
                    ["PRIMARY KEY"] * pk)


def go_offline_and_back(d):
    """The events the web view raises when the network goes away and comes back (the
    interface's monitor follows them and never probes)."""
    d.execute("window.dispatchEvent(new Event('offline')); window.dispatchEvent(new Event('online'));")


def serve_one_subject(fake):
    """One subject with a thumbnail and one course whose tree lies outside the API, for the
    learner's course walk."""
    thumb = f"{fake.origin}/media/subject-41.png"
    fake.route("GET /api/v1/student/coursesv2/subjects", body={"data": [{
        "category_id": 5, "sub_categories": [{"sub_category_id": 41, "thumbnail": f"{thumb}?X-Amz-Signature=abc"}]}]})
    fake.route("GET /api/v1/student/coursesv2/subject/courses", body={"data": [
        {"course_id": "c-7", "tree_url": f"{fake.origin}/trees/c-7.json", "revision": "r7", "title": "Loops"}]})
    fake.route("GET /trees/c-7.json", body={"revision": "r8", "title": "Loops", "thumbnail": "",
                                             "tree": [{"id": 1, "title": "Intro", "children": []}]})
    fake.route("GET /media/subject-41.png", raw=PNG, type="image/png")
    return thumb


@test("stores", program=WEB_PROGRAM)
def a_learner_opens_the_learner_stores_at_sign_in_and_the_quiz_results_at_start_up(ctx):
    fake = FakeServer(ctx)
    thumb = serve_one_subject(fake)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    # The cache layer's first GET, the course walk and its trees and images, the IDE
    # background sync, the analytics queue.
    for name in ("cache.db", "cache_progress.db", "course_trees_v2.db", "cached_images.db", "duzivev_ide.db",
                 "analytics_events.db"):
        check_file(ctx, name)
    wait_until(lambda: query(ctx, "course_trees_v2.db", "SELECT course_id, revision, title, tree_json FROM course_trees"),
               what="the walked course tree")
    check_eq(query(ctx, "course_trees_v2.db", "SELECT course_id, revision, title, tree_json FROM course_trees"),
             [("c-7", "r8", "Loops", '[{"id":1,"title":"Intro","children":[]}]')], "the stored course tree")
    wait_until(lambda: query(ctx, "cached_images.db", "SELECT url FROM cached_images"), what="the subject thumbnail")
    check_eq(query(ctx, "cached_images.db", "SELECT url, data_url, mime_type, file_size FROM cached_images"),
             [(thumb, "data:image/png;base64," + base64.b64encode(PNG).decode(), "image/png", len(PNG))],
             "the thumbnail, filed without its signed query")
    wait_until(lambda: query(ctx, "cache_progress.db", "SELECT is_complete FROM user_cache_status WHERE user_id = 301")
               == [(1,)], what="the walk recorded as complete")
    check_eq(query(ctx, "cache_progress.db", "SELECT user_id, course_id, section_id FROM cache_progress"),
             [(301, 41, None)], "the walked subject")
    wait_until(lambda: query(ctx, "cache.db", "SELECT url FROM api_cache"), what="a stored answer in cache.db")
    check_eq(query(ctx, "cache.db", "SELECT DISTINCT user_id, role_id, method FROM api_cache"), [(301, 3, "GET")],
             "answers filed under the learner")
    check("legacy_import_v1" in meta_rows(ctx, "duzivev_ide.db", "ide_meta"), "the one-time import ran")
    # Signing in is no start-up: the quiz results wait for the next one (or a return online).
    check("duzivev_quiz_results.db" not in db_files(ctx), f"no quiz results file yet: {db_files(ctx)}")

    ctx.restart()
    d = ctx.driver
    wait_for_route(d, "/app/")
    check_file(ctx, "duzivev_quiz_results.db")
    for name in LEARNER:
        check_file(ctx, name)
    # A learner's start-up opens nothing else but the queue of offline writes, looked at to send
    # what waits: no set-up page, no attendance, no offline placement preparation in this shell.
    check_eq(db_files(ctx), LEARNER | {"duzivev_requests.db"}, "the learner's database files")
    check_eq({t for (t,) in query(ctx, "cache.db", "SELECT name FROM sqlite_master WHERE name LIKE 'ai%'")}, set(),
             "no assistant tables in cache.db")


@test("stores", program=WEB_PROGRAM)
def files_left_by_an_earlier_run_get_their_upkeep_at_the_next_start(ctx):
    serve_one_subject(FakeServer(ctx))
    sign_in(ctx.driver, "learner@example.test", "learner-pass", "/app/")
    for name in ("cache.db", "cached_images.db", "duzivev_ide.db"):
        check_file(ctx, name)
    ctx.restart()
    day = 86_400_000
    now = int(time.time() * 1000)
    row = ("INSERT INTO api_cache (user_id, role_id, url, method, response_data, category, timestamp, ttl, size,"
           " last_accessed) VALUES (999, 3, ?, 'GET', '{}', 'DYNAMIC', ?, -1, 2, ?)")
    signed = "https://cdn.example/notes.pdf?X-Amz-Signature=abc"
    write(ctx, "cache.db", (row, signed, now, now), (row, "https://cdn.example/notes.pdf", now, now))
    image = ("INSERT INTO cached_images (url, data_url, mime_type, file_size, timestamp, last_accessed)"
             " VALUES (?, 'data:image/png;base64,AA==', 'image/png', 1, ?, ?)")
    # The walk at the next start looks its thumbnail up again, which opens the image file.
    write(ctx, "cached_images.db",
          (image, "https://img.example/idle.png", now - 61 * day, now - 61 * day),
          (image, "https://img.example/used.png", now - 61 * day, now - 59 * day))
    # The project table as older files have it: without the two late columns, before any step.
    older = [c for c in FILES["duzivev_ide.db"][0]["ide_projects"] if c[0] not in ("next_retry_at", "pushed_fingerprints")]
    write(ctx, "duzivev_ide.db", ("DROP TABLE ide_projects",),
          (f"CREATE TABLE ide_projects ({', '.join(column_text(c) for c in older)})",),
          ("INSERT INTO ide_projects (local_id, user_id, language_id, project_name, created_at, updated_at)"
           " VALUES ('p-old', 301, 1, 'Old project', ?, ?)", now, now),
          ("DELETE FROM ide_meta WHERE key = 'schema_version'",))

    wait_for_route(ctx.driver, "/app/")
    urls = "SELECT url FROM api_cache WHERE user_id = 999"
    wait_until(lambda: query(ctx, "cache.db", urls) == [("https://cdn.example/notes.pdf",)],
               what="the signed link gone from cache.db")
    pics = "SELECT url FROM cached_images WHERE url LIKE 'https://img.example/%'"
    wait_until(lambda: query(ctx, "cached_images.db", pics) == [("https://img.example/used.png",)],
               what="the image idle for 61 days gone")
    wait_until(lambda: meta_rows(ctx, "duzivev_ide.db", "ide_meta").get("schema_version") == "1",
               what="the migration step written")
    check_eq(schema(ctx, "duzivev_ide.db")[0]["ide_projects"], older + [nn("next_retry_at", I, "0"),
                                                                         col("pushed_fingerprints", T)],
             "the late columns added to the older table")
    check_eq(query(ctx, "duzivev_ide.db", "SELECT local_id, next_retry_at, pushed_fingerprints FROM ide_projects"
                                          " WHERE local_id = 'p-old'"), [("p-old", 0, None)], "the older project kept")


@test("stores", program=WEB_PROGRAM)
def a_return_online_after_sign_in_opens_the_quiz_results(ctx):
    FakeServer(ctx)
    d = ctx.driver
    sign_in(d, "learner@example.test", "learner-pass", "/app/")
    check_file(ctx, "duzivev_ide.db")
    check("duzivev_quiz_results.db" not in db_files(ctx), f"no quiz results file yet: {db_files(ctx)}")
    go_offline_and_back(d)
    check_file(ctx, "duzivev_quiz_results.db")


def restart(ctx, home):
    ctx.restart()
    wait_for_route(ctx.driver, home)


def return_online(ctx, home):
    go_offline_and_back(ctx.driver)


def attendance_case(name, email, password, moment, opens):
    """A staff member of role 2 signs in; then `moment` (a restart or a return online) comes."""
    def case(ctx):
        FakeServer(ctx)
        sign_in(ctx.driver, email, password, "/panel/")
        check_file(ctx, "duzivev_ide.db")
        check("duzivev_attendance.db" not in db_files(ctx), f"no attendance file at sign-in: {db_files(ctx)}")
        moment(ctx, "/panel/")
        # Both moments also open the quiz results, for any signed-in user: the moment was handled.
        check_file(ctx, "duzivev_quiz_results.db")
        if opens:
            check_file(ctx, "duzivev_attendance.db")
        else:
            return_online(ctx, "/panel/")
            check_file(ctx, "analytics_events.db")
            check("duzivev_attendance.db" not in db_files(ctx), f"no attendance file: {db_files(ctx)}")
    case.__name__ = name
    test("stores", program=WEB_PROGRAM)(case)


# Role 2 marks attendance with sub-role 0, 2 or 3, not with sub-role 1.
for args in [
    ("a_marking_staff_member_opens_the_attendance_at_start_up", "teacher@example.test", "teacher-pass", restart, True),
    ("a_marking_staff_member_opens_the_attendance_on_return_online", "teacher@example.test", "teacher-pass",
     return_online, True),
    ("staff_of_another_sub_role_never_open_the_attendance", "instructor@example.test", "instructor-pass", restart,
     False),
]:
    attendance_case(*args)


@test("stores", program=WEB_PROGRAM)
def signed_out_the_analytics_queue_opens_five_seconds_after_start(ctx):
    FakeServer(ctx)
    d = ctx.driver
    wait_for_route(d, "/sign_in/")

    def seen():
        # listed first, page time read after: a file seen is at least as old as that time
        there = "analytics_events.db" in db_files(ctx)
        return there and d.execute("return performance.now()")
    since_start = wait_until(seen, timeout=30, what="analytics_events.db")
    check(since_start >= 5000, f"the queue opened {since_start:.0f} ms after the page started, not after 5 s")
    check_file(ctx, "analytics_events.db")
    check_eq(db_files(ctx), {"analytics_events.db"}, "the only file of a signed-out start")


@test("stores", program=WEB_PROGRAM)
def the_setup_page_opens_the_global_cache(ctx):
    FakeServer(ctx)
    d = ctx.driver
    wait_for_route(d, "/sign_in/")
    check("global_cache.db" not in db_files(ctx), "no global cache before the set-up page")
    d.get("tamsket://localhost/setup/")
    wait_until(lambda: "Welcome to Tamsket" in d.execute("return document.body.innerText"),
               what="the set-up page offering the download")
    check_file(ctx, "global_cache.db")
    check_eq(meta_rows(ctx, "global_cache.db", "global_cache_metadata"),
             {"version": "1.0.0", "installed": "0", "last_update": "0"}, "the three metadata rows")


@test("stores", program=WEB_PROGRAM)
def what_the_page_stores_just_before_the_window_closes_is_there_at_the_next_start(ctx):
    # the web view writes local storage out some time after the page's call; closing the
    # window straight after the call must not lose it
    FakeServer(ctx)
    for i in range(3):
        d = ctx.driver
        wait_for_route(d, "/sign_in/")
        if i:
            check_eq(d.execute("return localStorage.getItem('kept')"), str(i - 1), f"the value written before close {i}")
        d.execute("localStorage.setItem('kept', arguments[0])", str(i))
        ctx.restart()
