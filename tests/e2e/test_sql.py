"""The SQL plug-in in the real program: a page loads, writes, reads and closes local databases
through the bridge, and the files land in the configuration folder."""
import os
import sqlite3

from harness import check, check_eq, test, wait_until

# The page's side, shaped like the interface's SQL client: each call is one bridge call.
CALLS = ("const done = arguments[arguments.length - 1];"
         "const I = window.__TAMSKET_INTERNALS__;"
         "const steps = arguments[0]; const out = [];"
         "(async () => {"
         "  for (const [cmd, args] of steps) {"
         "    try { out.push({ok: await I.invoke('plugin:sql|' + cmd, args)}); }"
         "    catch (e) { out.push({err: e}); }"
         "  }"
         "  done(out);"
         "})();")


def sql(d, *steps):
    return d.execute_async(CALLS, [list(s) for s in steps])


@test("sql")
def page_creates_inserts_selects_and_the_file_stays(ctx):
    d = ctx.driver
    db = "sqlite:e2e_notes.db"
    out = sql(d,
              ("load", {"db": db}),
              ("execute", {"db": db, "query": "CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " title TEXT NOT NULL, done INTEGER, meta TEXT, score REAL)", "values": []}),
              ("execute", {"db": db, "query": "INSERT INTO notes (title, done, meta, score) VALUES ($1, $2, $3, $4)",
                           "values": ["first", True, {"tags": ["a"]}, 2.5]}),
              ("execute", {"db": db, "query": "INSERT INTO notes (title, done) VALUES ('second', 0);"
                           " INSERT INTO notes (title) VALUES ('third')"}),
              ("execute", {"db": db, "query": "UPDATE notes SET title = $2 WHERE id = $1", "values": [3, "3rd"]}),
              ("select", {"db": db, "query": "SELECT id, title, done, meta, score FROM notes ORDER BY id", "values": []}),
              ("select", {"db": db, "query": "SELECT count(*) AS n FROM notes WHERE title = ?", "values": ["first"]}))
    check_eq(out[0], {"ok": db}, "load answers the connection string")
    check_eq(out[2], {"ok": [1, 1]}, "insert answers [rowsAffected, lastInsertId]")
    check_eq(out[3], {"ok": [2, 3]}, "two statements in one string")
    check_eq(out[4], {"ok": [1, 3]}, "UPDATE with $2 and $1")
    check_eq(out[5], {"ok": [
        {"id": 1, "title": "first", "done": 1, "meta": '{"tags":["a"]}', "score": 2.5},
        {"id": 2, "title": "second", "done": 0, "meta": None, "score": None},
        {"id": 3, "title": "3rd", "done": None, "meta": None, "score": None},
    ]}, "rows keyed by column name")
    check_eq(out[6], {"ok": [{"n": 1}]}, "plain ? parameter")
    path = os.path.join(ctx.home.app_config, "e2e_notes.db")
    check(os.path.isfile(path), f"{path} exists in the configuration folder")
    closed = sql(d, ("close", {"db": db}), ("select", {"db": db, "query": "SELECT 1"}))
    check_eq(closed, [{"ok": None}, {"err": f"database {db} not loaded"}], "close, then the db is gone")
    # What the page wrote is in the file for any other reader.
    con = sqlite3.connect(path)
    try:
        check_eq(con.execute("SELECT title FROM notes ORDER BY id").fetchall(), [("first",), ("second",), ("3rd",)],
                 "rows in the file")
    finally:
        con.close()


@test("sql")
def calls_fired_together_keep_their_order(ctx):
    d = ctx.driver
    r = d.execute_async(
        "const done = arguments[arguments.length - 1];"
        "const I = window.__TAMSKET_INTERNALS__; const db = 'sqlite:e2e_order.db'; const n = 200;"
        "const sql = (cmd, args) => I.invoke('plugin:sql|' + cmd, Object.assign({db}, args));"
        "(async () => {"
        "  const first = [sql('load', {}), sql('load', {}),"
        "    sql('execute', {query: 'CREATE TABLE seq (n INTEGER)', values: []})];"
        "  const inserts = [];"
        "  for (let i = 0; i < n; i++) inserts.push(sql('execute', {"
        "    query: 'INSERT INTO seq (n) SELECT $1 WHERE (SELECT count(*) FROM seq) = $1', values: [i]}));"
        "  const loads = await Promise.all(first);"
        "  const results = await Promise.all(inserts);"
        "  const rows = await sql('select', {query: 'SELECT count(*) AS c, max(n) AS hi FROM seq', values: []});"
        "  done({loads: loads.slice(0, 2), added: results.filter(r => r[0] === 1).length, rows});"
        "})().catch(e => done({err: String(e)}));", timeout=120)
    check_eq(r, {"loads": ["sqlite:e2e_order.db", "sqlite:e2e_order.db"], "added": 200,
                 "rows": [{"c": 200, "hi": 199}]}, "every insert saw the ones before it")


@test("sql")
def bad_input_gets_clear_errors_and_touches_nothing(ctx):
    d = ctx.driver
    db = "sqlite:e2e_bad.db"
    out = sql(d,
              ("load", {"db": "sqlite:../escape.db"}),
              ("load", {"db": "sqlite:sub/x.db"}),
              ("load", {"db": "sqlite:.."}),
              ("load", {}),
              ("execute", {"db": "sqlite:never.db", "query": "SELECT 1"}),
              ("load", {"db": db}),
              ("execute", {"db": db, "query": "CREAT TABLE t (x)"}),
              ("execute", {"db": db, "query": "CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT)"}),
              ("execute", {"db": db, "query": "INSERT INTO t (id, x) VALUES ($1, $2)", "values": [1]}),
              ("execute", {"db": db, "query": "INSERT INTO t (id, x) VALUES ($1, $2)", "values": "nope"}),
              ("select", {"db": db}),
              ("select", {"db": db, "query": "SELECT count(*) AS n FROM t"}),
              ("frobnicate", {"db": db}))
    check_eq(out[0], {"err": "invalid database name ../escape.db: it must be a file name without a folder part"},
             "a name with ..")
    check_eq(out[1], {"err": "invalid database name sub/x.db: it must be a file name without a folder part"},
             "a name with a folder")
    check_eq(out[2], {"err": "invalid database name ..: it must be a file name without a folder part"}, "..")
    check("missing required key db" in out[3].get("err", ""), f"load without db: {out[3]}")
    check_eq(out[4], {"err": "database sqlite:never.db not loaded"}, "unknown db")
    check_eq(out[6], {"err": "error returned from database: (code: 1) near \"CREAT\": syntax error"}, "syntax error")
    check_eq(out[8], {"err": "wrong number of parameters: the query uses 2 but 1 was given"}, "too few values")
    check("invalid args `values`" in out[9].get("err", ""), f"values not an array: {out[9]}")
    check("missing required key query" in out[10].get("err", ""), f"select without query: {out[10]}")
    check_eq(out[11], {"ok": [{"n": 0}]}, "nothing was inserted")
    check_eq(out[12], {"err": "Command plugin:sql|frobnicate not allowed by ACL"}, "unknown sql command")
    check(not os.path.exists(os.path.join(ctx.home.config, "escape.db")), "no file outside the folder")
    check(not os.path.exists(os.path.join(ctx.home.app_config, "sub")), "no sub-folder made")


@test("sql")
def one_file_loaded_twice_is_one_connection_and_survives_a_reload(ctx):
    d = ctx.driver
    db = "sqlite:e2e_shared.db"
    out = sql(d,
              ("load", {"db": db}),
              ("execute", {"db": db, "query": "CREATE TEMP TABLE here_only (x); CREATE TABLE kept (x)"}),
              ("load", {"db": db}),
              ("select", {"db": db, "query": "SELECT count(*) AS n FROM temp.here_only"}),
              ("execute", {"db": db, "query": "INSERT INTO kept VALUES ($1)", "values": ["v"]}))
    check_eq(out[3], {"ok": [{"n": 0}]}, "the second load sees the first connection's temp table")
    # A new page load keeps the native connection: the page loads it again and reads on.
    d.get("tamsket://localhost/index.html")
    wait_until(lambda: d.execute("return document.readyState") == "complete")
    again = sql(d, ("load", {"db": db}), ("select", {"db": db, "query": "SELECT x FROM kept"}))
    check_eq(again, [{"ok": db}, {"ok": [{"x": "v"}]}], "after a reload")
