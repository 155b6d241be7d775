/*
 * Drives the SQLite databases through their asynchronous calls and checks the answers, the error
 * texts and what ends up in the file. Client turns a call into a blocking one: it waits for the
 * reply and parses its JSON text. A database has to be loaded before it can run statements, and
 * closing it ends that. read_back opens the file separately, after the tested connection has been
 * closed. The tests of ordering and shutdown call Databases without waiting, since queued work is
 * their subject.
 */
#include "modules/sql/databases.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "testing/temp_dir.hpp"

namespace tamsket::sql {
namespace {

using testing::TempDir;

// Calls the plug-in core and waits for its reply; remembers on which thread it came.
struct Client {
  std::filesystem::path config;
  Databases dbs;

  // The folder is handed over as a function that returns a Result. Nothing is created at this
  // point; that is left to the first load that is accepted.
  explicit Client(std::filesystem::path dir)
      : config(dir), dbs([dir]() -> Result<std::filesystem::path> { return dir; }) {}

  template <class Start>
  Result<OrderedJson> wait(Start start) {
    std::promise<Result<std::string>> p;
    auto f = p.get_future();
    // The reply comes on another thread; the promise passes it to the thread that waits below.
    start([&p](Result<std::string> r) { p.set_value(std::move(r)); });
    // A reply that does not come within a minute becomes an ordinary error, so the test fails
    // instead of hanging.
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return fail("no reply");
    return parsed(f.get());
  }
  // The reply's text as a value; a reply that is not JSON fails the test.
  static Result<OrderedJson> parsed(Result<std::string> r) {
    if (!r) return std::unexpected(r.error());
    try {
      return OrderedJson::parse(*r);
    } catch (const std::exception& e) {
      // ADD_FAILURE is used because gtest's ASSERT macros return without a value and so do not
      // compile in a function that returns one.
      ADD_FAILURE() << "not JSON: " << *r;
      return fail(e.what());
    }
  }
  Result<OrderedJson> load(const std::string& db) {
    return wait([&](Databases::Reply r) { dbs.load(db, std::move(r)); });
  }
  Result<OrderedJson> execute(const std::string& db, const std::string& q, Json values = Json::array()) {
    // Capturing by reference works here because wait does not return before the lambda has run,
    // and moving values out is fine because it runs once.
    return wait([&](Databases::Reply r) { dbs.execute(db, q, std::move(values), std::move(r)); });
  }
  Result<OrderedJson> select(const std::string& db, const std::string& q, Json values = Json::array(),
                             RowShape shape = RowShape::Objects) {
    return wait([&](Databases::Reply r) { dbs.select(db, q, std::move(values), std::move(r), shape); });
  }
  Result<OrderedJson> close(const std::string& db) {
    return wait([&](Databases::Reply r) { dbs.close(db, std::move(r)); });
  }
};

// A success becomes text too, so a comparison with an expected error fails and shows the answer
// instead of reading an error that is not there.
std::string error_of(const Result<OrderedJson>& r) { return r ? "(no error: " + r->dump() + ")" : r.error().message; }

// Reads the file with the sqlite3 library directly, as another program would.
std::vector<std::string> read_back(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  // Opening read-only also means a missing file is not created, so the check cannot produce the
  // file it looks for.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto* t = sqlite3_column_text(st, 0);
    // The text is copied because SQLite's pointer is valid only until the next step or the
    // finalize.
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
  }
  // The statement goes first: sqlite3_close refuses to close a connection that still has
  // unfinished statements.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

TEST(SqlDatabases, LoadCreatesTheFolderAndTheFileAndAnswersTheConnectionString) {
  TempDir tmp;
  // Neither of the two folder levels exists yet, so the load has to create both.
  Client c(tmp / "config" / "com.tamsket.app");
  auto r = c.load("sqlite:cache.db");
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, "sqlite:cache.db");
  EXPECT_TRUE(std::filesystem::is_regular_file(c.config / "cache.db"));
  ASSERT_TRUE(c.execute("sqlite:cache.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)"));
  ASSERT_TRUE(c.close("sqlite:cache.db"));
  EXPECT_EQ(read_back(c.config / "cache.db", "SELECT name FROM sqlite_master"), std::vector<std::string>{"t"});
}

TEST(SqlDatabases, ConnectionStringsThatLeaveTheFolderAreRefused) {
  TempDir tmp;
  Client c(tmp / "config");
  struct Case {
    const char* db;
    const char* error;
  };
  const Case cases[] = {
      {"sqlite:", "invalid database name : it must be a file name without a folder part"},
      {"sqlite:.", "invalid database name .: it must be a file name without a folder part"},
      {"sqlite:..", "invalid database name ..: it must be a file name without a folder part"},
      {"sqlite:../x.db", "invalid database name ../x.db: it must be a file name without a folder part"},
      {"sqlite:sub/x.db", "invalid database name sub/x.db: it must be a file name without a folder part"},
      {"sqlite:/tmp/x.db", "invalid database name /tmp/x.db: it must be a file name without a folder part"},
      {"postgres://h/x", "unsupported database postgres://h/x: the connection string must start with \"sqlite:\""},
      {"cache.db", "unsupported database cache.db: the connection string must start with \"sqlite:\""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(error_of(c.load(k.db)), k.error) << k.db;
  }
  // The refusal comes before anything touches the disk: no file appears beside the folder, and the
  // folder itself has not been made either.
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.db"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "config"));
}

TEST(SqlDatabases, AFileWhereTheFolderBelongsFailsTheLoad) {
  TempDir tmp;
  { std::ofstream(tmp / "config") << "x"; }
  Client c(tmp / "config");
  auto r = c.load("sqlite:a.db");
  ASSERT_FALSE(r);
  // Just the beginning of the message is checked, because the rest may carry the system's own
  // wording.
  EXPECT_NE(r.error().message.find("cannot create the configuration folder"), std::string::npos) << r.error().message;
  // A failed load leaves nothing behind under that name, so later calls are told that it is not
  // loaded.
  EXPECT_EQ(error_of(c.execute("sqlite:a.db", "SELECT 1")), "database sqlite:a.db not loaded");
}

TEST(SqlDatabases, NumberedParametersBindByTheirNumber) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:p.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT)"));
  ASSERT_TRUE(c.execute(db, "INSERT INTO t (id, a) VALUES (1, 'x'), (2, 'y')"));

  // SQLite treats "$2" as a name and numbers names by first appearance, so here $2 would come
  // first. Binding the values in that order would set a to 2 and look for the id "changed", which
  // matches no row; binding by number changes row 2.
  auto up = c.execute(db, "UPDATE t SET a=$2 WHERE id=$1", Json::array({2, "changed"}));
  ASSERT_TRUE(up) << error_of(up);
  EXPECT_EQ((*up)[0], 1);
  auto rows = c.select(db, "SELECT id, a FROM t ORDER BY id");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->dump(), R"([{"id":1,"a":"x"},{"id":2,"a":"changed"}])");

  // "?N" by number, plain "?" in order, one number used twice.
  ASSERT_TRUE(c.execute(db, "UPDATE t SET a=?2, b=?1 WHERE id=1", Json::array({"B", "A"})));
  ASSERT_TRUE(c.execute(db, "UPDATE t SET a=?, b=? WHERE id=2", Json::array({"P", "Q"})));
  // $1 occurs twice but counts once, so two values are enough.
  auto same = c.select(db, "SELECT $1 AS one, $1 || $2 AS two", Json::array({"a", "b"}));
  ASSERT_TRUE(same) << error_of(same);
  EXPECT_EQ(same->dump(), R"([{"one":"a","two":"ab"}])");
  rows = c.select(db, "SELECT a, b FROM t ORDER BY id");
  EXPECT_EQ(rows->dump(), R"([{"a":"A","b":"B"},{"a":"P","b":"Q"}])");
}

TEST(SqlDatabases, ValuesOfEveryJsonKindRoundTrip) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:v.db";
  ASSERT_TRUE(c.load(db));
  // Column x has no declared type, so SQLite does not convert what is put in and typeof shows how
  // each value was bound.
  ASSERT_TRUE(c.execute(db, "CREATE TABLE v (k TEXT, x)"));
  struct Case {
    const char* name;
    Json value;
    const char* stored;  // typeof(x) and its value as the file keeps it
    Json answered;
  };
  // Booleans come back as 1 and 0, and arrays and objects as their JSON text, because SQLite has
  // no types for them. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
  // through floating point would show.
  const Case cases[] = {
      {"null", nullptr, "null:", nullptr},
      {"true", true, "integer:1", 1},
      {"false", false, "integer:0", 0},
      {"int", -42, "integer:-42", -42},
      {"big", 9007199254740993LL, "integer:9007199254740993", 9007199254740993LL},
      {"real", 1.5, "real:1.5", 1.5},
      {"text", "héllo \"q\"", "text:héllo \"q\"", "héllo \"q\""},
      {"array", Json::array({1, "a"}), "text:[1,\"a\"]", "[1,\"a\"]"},
      {"object", Json{{"k", 1}}, "text:{\"k\":1}", "{\"k\":1}"},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(c.execute(db, "INSERT INTO v VALUES ($1, $2)", Json::array({k.name, k.value}))) << k.name;
    auto got = c.select(db, "SELECT x FROM v WHERE k = $1", Json::array({k.name}));
    ASSERT_TRUE(got) << error_of(got);
    // Compared as text because 1 and 1.0 can be equal as JSON numbers, which would hide an integer
    // that came back as a real.
    EXPECT_EQ(to_json_text(Json::parse((*got)[0]["x"].dump())), to_json_text(k.answered)) << k.name;
  }
  ASSERT_TRUE(c.close(db));
  // Joining NULL to a string gives NULL in SQL, so coalesce is needed for the null row to read
  // "null:". The rowid order is the insertion order, which lets row i be compared with case i.
  auto stored = read_back(tmp / "v.db", "SELECT typeof(x) || ':' || coalesce(x, '') FROM v ORDER BY rowid");
  ASSERT_EQ(stored.size(), std::size(cases));
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], cases[i].stored) << cases[i].name;
}

TEST(SqlDatabases, ColumnTypesMapToJson) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:c.db";
  ASSERT_TRUE(c.load(db));
  // A blob becomes an array of its byte values, so x'00ff10' gives 0, 255, 16. In x'ff61' the byte
  // ff cannot occur in UTF-8 and is replaced, while 61 is a plain "a".
  auto rows = c.select(db,
                       "SELECT 7 AS i, 2.25 AS r, 'tx' AS t, NULL AS n, x'00ff10' AS b, "
                       "CAST(x'ff61' AS TEXT) AS bad_utf8, 1 AS i");
  ASSERT_TRUE(rows) << error_of(rows);
  // A repeated column name keeps the later value; invalid UTF-8 is replaced.
  EXPECT_EQ(rows->dump(), R"([{"i":1,"r":2.25,"t":"tx","n":null,"b":[0,255,16],"bad_utf8":"�a"}])");
  auto empty = c.select(db, "SELECT 1 WHERE 0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->dump(), "[]");
}

TEST(SqlDatabases, ExecuteRunsEveryStatementInOrderAndCountsTheirChanges) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:m.db";
  ASSERT_TRUE(c.load(db));
  auto r = c.execute(db,
                     "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);\n"
                     "INSERT INTO a (v) VALUES ('1'), ('2');  -- two rows\n"
                     "INSERT INTO a (v) VALUES ('3');\n");
  ASSERT_TRUE(r) << error_of(r);
  // The first number adds up the changed rows of all statements, 0 + 2 + 1 = 3; the second is the
  // id of the last inserted row, also 3.
  EXPECT_EQ(r->dump(), "[3,3]");
  // Parameters reach each statement by their number.
  r = c.execute(db, "UPDATE a SET v = $1 WHERE id = 1; DELETE FROM a WHERE id = $2", Json::array({"one", 3}));
  ASSERT_TRUE(r) << error_of(r);
  // One updated row and one deleted row make 2.
  EXPECT_EQ((*r)[0], 2);
  auto rows = c.select(db, "SELECT v FROM a ORDER BY id");
  EXPECT_EQ(rows->dump(), R"([{"v":"one"},{"v":"2"}])");
  // A select inside execute changes nothing and does not count.
  r = c.execute(db, "SELECT * FROM a");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0], 0);
  // The statements before a failing one stay done (no transaction is implied).
  r = c.execute(db, "INSERT INTO a (v) VALUES ('x'); INSERT INTO nope VALUES (1)");
  EXPECT_EQ(error_of(r), "error returned from database: (code: 1) no such table: nope");
  // The rows are "one", "2" and the "x" inserted just before the failure.
  EXPECT_EQ(c.select(db, "SELECT count(*) AS n FROM a")->dump(), R"([{"n":3}])");
}

TEST(SqlDatabases, BadStatementsAndParameterCountsAreErrors) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:e.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT UNIQUE)"));
  // This row makes the later insert of 'x' break the UNIQUE rule.
  ASSERT_TRUE(c.execute(db, "INSERT INTO t (a) VALUES ('x')"));
  struct Case {
    const char* query;
    Json values;
    const char* error;
  };
  const Case cases[] = {
      {"SELEC 1", Json::array(), "error returned from database: (code: 1) near \"SELEC\": syntax error"},
      {"SELECT * FROM missing", Json::array(), "error returned from database: (code: 1) no such table: missing"},
      {"INSERT INTO t (a) VALUES ('x')", Json::array(),
       "error returned from database: (code: 2067) UNIQUE constraint failed: t.a"},
      {"UPDATE t SET a=$2 WHERE id=$1", Json::array({1}),
       "wrong number of parameters: the query uses 2 but 1 was given"},
      {"SELECT ?", Json::array(), "wrong number of parameters: the query uses 1 but 0 were given"},
      {"SELECT 1", Json::array({1}), "wrong number of parameters: the query uses 0 but 1 was given"},
      {"SELECT $1", Json::array({1, 2}), "wrong number of parameters: the query uses 1 but 2 were given"},
      {"", Json::array({1}), "wrong number of parameters: the query uses 0 but 1 was given"},
      {"SELECT $0", Json::array({1}), "invalid parameter $0"},
      {"SELECT 1", Json::object(), "invalid type for values: expected an array"},
  };
  for (const auto& k : cases) {
    // Each query goes through both calls and must fail with the same text. That works for the
    // insert too, since the failed run leaves the table as it was.
    EXPECT_EQ(error_of(c.execute(db, k.query, k.values)), k.error) << k.query;
    EXPECT_EQ(error_of(c.select(db, k.query, k.values)), k.error) << k.query;
  }
  // A count error on the last statement stops it before it runs.
  EXPECT_EQ(error_of(c.execute(db, "INSERT INTO t (a) VALUES ('y'); INSERT INTO t (a) VALUES ('z')",
                               Json::array({1}))),
            "wrong number of parameters: the query uses 0 but 1 was given");
  // The 'y' shows that the first statement ran although it used no parameter: a surplus value is
  // noticed at the last statement, once it is clear that none used it.
  EXPECT_EQ(c.select(db, "SELECT a FROM t ORDER BY id")->dump(), R"([{"a":"x"},{"a":"y"}])");
  // The connection still works after every error.
  EXPECT_TRUE(c.select(db, "SELECT 1"));
}

TEST(SqlDatabases, UnknownAndClosedDatabasesAreNotLoaded) {
  TempDir tmp;
  Client c(tmp.path());
  EXPECT_EQ(error_of(c.execute("sqlite:never.db", "SELECT 1")), "database sqlite:never.db not loaded");
  EXPECT_EQ(error_of(c.select("sqlite:never.db", "SELECT 1")), "database sqlite:never.db not loaded");
  EXPECT_EQ(error_of(c.close("sqlite:never.db")), "database sqlite:never.db not loaded");
  ASSERT_TRUE(c.load("sqlite:x.db"));
  auto closed = c.close("sqlite:x.db");
  ASSERT_TRUE(closed);
  // A successful close answers with JSON null.
  EXPECT_EQ(*closed, nullptr);
  EXPECT_EQ(error_of(c.select("sqlite:x.db", "SELECT 1")), "database sqlite:x.db not loaded");
  EXPECT_EQ(error_of(c.close("sqlite:x.db")), "database sqlite:x.db not loaded");
  // Loading it again opens the same file again.
  ASSERT_TRUE(c.load("sqlite:x.db"));
  EXPECT_TRUE(c.select("sqlite:x.db", "SELECT 1"));
}

TEST(SqlDatabases, TheSameStringLoadedTwiceSharesOneConnection) {
  TempDir tmp;
  Client c(tmp.path());
  ASSERT_TRUE(c.load("sqlite:shared.db"));
  ASSERT_TRUE(c.execute("sqlite:shared.db", "CREATE TEMP TABLE only_here (x)"));
  ASSERT_TRUE(c.load("sqlite:shared.db"));
  // A temporary table lives in one connection only: seeing it proves the second load reused it.
  auto rows = c.select("sqlite:shared.db", "SELECT count(*) AS n FROM temp.only_here");
  EXPECT_TRUE(rows) << error_of(rows);
  // Another name of a file is another connection.
  ASSERT_TRUE(c.load("sqlite:other.db"));
  EXPECT_EQ(error_of(c.select("sqlite:other.db", "SELECT * FROM temp.only_here")),
            "error returned from database: (code: 1) no such table: temp.only_here");
}

TEST(SqlDatabases, CallsOnOneConnectionRunInCallOrderOffTheCallersThread) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:order.db";
  const auto caller = std::this_thread::get_id();
  // Load, create and 500 inserts fired without waiting: each must see the ones before it.
  std::mutex m;
  std::vector<std::string> errors;
  std::vector<std::thread::id> threads;
  std::promise<void> last;
  // Runs on the thread that delivers the reply, so the lists it fills are guarded by the mutex.
  auto note = [&](const Result<std::string>& r) {
    std::lock_guard lock(m);
    threads.push_back(std::this_thread::get_id());
    if (!r) errors.push_back(r.error().message);
  };
  c.dbs.load(db, note);
  c.dbs.execute(db, "CREATE TABLE seq (n INTEGER)", Json::array(), note);
  constexpr int kCalls = 500;
  for (int i = 0; i < kCalls; ++i) {
    // Call i inserts its number only when exactly i rows are present. If call 5 ran with four rows
    // in the table it would insert nothing, the later ones would not match either, and the final
    // count would stay below 500.
    c.dbs.execute(db, "INSERT INTO seq (n) SELECT $1 WHERE (SELECT count(*) FROM seq) = $1", Json::array({i}), note);
  }
  c.dbs.select(db, "SELECT group_concat(n) AS all_n, count(*) AS c FROM seq", Json::array(),
               [&](Result<std::string> r) {
                 // Recorded before the promise is set, so the lists are complete when the test
                 // thread wakes up.
                 note(r);
                 auto rows = Client::parsed(std::move(r));
                 ASSERT_TRUE(rows);
                 EXPECT_EQ((*rows)[0]["c"], kCalls);
                 last.set_value();
               });
  ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
  std::lock_guard lock(m);
  // The text after << is evaluated only when the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The 500 inserts plus the load, the table creation and the final select make 503 replies.
  ASSERT_EQ(threads.size(), std::size_t(kCalls + 3));
  for (auto t : threads) {
    EXPECT_NE(t, caller);
    EXPECT_EQ(t, threads.front());
  }
  // The mutex is still held here. This call can finish all the same because its reply goes through
  // Client and not through note.
  auto rows = c.select(db, "SELECT min(n) AS lo, max(n) AS hi, count(DISTINCT n) AS d FROM seq");
  EXPECT_EQ(rows->dump(), R"([{"lo":0,"hi":499,"d":500}])");
}

TEST(SqlDatabases, CallsQueuedBeforeCloseStillRun) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:q.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (x)"));
  std::promise<bool> inserted;
  // Not waited for, so the close on the next line is requested while the insert may still be
  // queued.
  c.dbs.execute(db, "INSERT INTO t VALUES (1)", Json::array(), [&](Result<std::string> r) { inserted.set_value(bool(r)); });
  auto closed = c.close(db);
  ASSERT_TRUE(closed);
  EXPECT_TRUE(inserted.get_future().get());
  EXPECT_EQ(read_back(tmp / "q.db", "SELECT x FROM t"), std::vector<std::string>{"1"});
}

TEST(SqlDatabases, CloseAllWaitsForQueuedWork) {
  TempDir tmp;
  // Declared outside the block because the replies are still counting while dbs is being destroyed
  // at its end.
  std::atomic<int> done{0};
  {
    Databases dbs([&]() -> Result<std::filesystem::path> { return tmp.path(); });
    auto count = [&](const Result<std::string>& r) {
      if (r) done++;
    };
    dbs.load("sqlite:w.db", count);
    dbs.execute("sqlite:w.db", "CREATE TABLE t (x)", Json::array(), count);
    for (int i = 0; i < 50; ++i) dbs.execute("sqlite:w.db", "INSERT INTO t VALUES ($1)", Json::array({i}), count);
  }
  // The load, the table creation and 50 inserts give 52 successful replies, all of them in by the
  // time the destructor has returned.
  EXPECT_EQ(done.load(), 52);
  EXPECT_EQ(read_back(tmp / "w.db", "SELECT count(*) FROM t"), std::vector<std::string>{"50"});
}

TEST(SqlDatabases, RowsInTheShortFormCarryTheirColumnsOnce) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:s.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, r REAL)"));
  ASSERT_TRUE(c.execute(db, "INSERT INTO t VALUES (1, 'x\n\"y\"', 2.0), (2, NULL, 0.5)"));
  // In the short form a block names its columns once and lists each row as an array. A repeated
  // column name appears once with the later value, so 1 AS i, 2 AS i gives 2. A query without rows
  // gives no block, so its column names are not reported.
  struct Case {
    const char* query;
    const char* answer;
  } cases[] = {
      {"SELECT * FROM t ORDER BY id",
       R"([{"columns":["id","a","r"],"rows":[[1,"x\n\"y\"",2.0],[2,null,0.5]]}])"},
      {"SELECT 1 AS i, 2 AS i", R"([{"columns":["i"],"rows":[[2]]}])"},
      {"SELECT * FROM t WHERE 0", "[]"},
      // Statements with the same columns share a block; other columns start a new one.
      {"SELECT id FROM t WHERE id = 1; SELECT id FROM t WHERE id = 2; SELECT a AS b FROM t WHERE id = 1",
       R"([{"columns":["id"],"rows":[[1],[2]]},{"columns":["b"],"rows":[["x\n\"y\""]]}])"},
  };
  for (const auto& k : cases) {
    auto r = c.select(db, k.query, Json::array(), RowShape::Columns);
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->dump(), k.answer) << k.query;
  }
  // The same rows as objects.
  EXPECT_EQ(c.select(db, "SELECT * FROM t ORDER BY id")->dump(),
            R"([{"id":1,"a":"x\n\"y\"","r":2.0},{"id":2,"a":null,"r":0.5}])");
}

TEST(SqlDatabases, TextIsEscapedForJson) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:j.db";
  ASSERT_TRUE(c.load(db));
  // Holds control characters, a quote, a backslash and the line separator U+2028. A JSON string
  // may not contain the first three unescaped, so a missed escape would make the reply unreadable
  // or change the text.
  const std::string nasty = "tab\t \x01 \x1f quote\" back\\ slash/ \u00e9 \u2028 \r\n\b\f end";
  auto r = c.select(db, "SELECT $1 AS v", Json::array({nasty}));
  ASSERT_TRUE(r) << error_of(r);
  // Compared after parsing, so it does not matter which valid escape was chosen for a character.
  EXPECT_EQ((*r)[0]["v"], nasty);
}

// Kept statements see later schema changes and never mix up their values.
TEST(SqlDatabases, RepeatedStatementsStayCorrect) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:r.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)"));
  for (int i = 1; i <= 3; ++i) {
    auto r = c.execute(db, "INSERT INTO t (a) VALUES ($1)", Json::array({"v" + std::to_string(i)}));
    ASSERT_TRUE(r) << error_of(r);
    // One row changed and the new row's id, so the third round answers [1,3]. A value left over
    // from the round before would not show here but in the select that follows.
    EXPECT_EQ(r->dump(), "[1," + std::to_string(i) + "]");
  }
  EXPECT_EQ(c.select(db, "SELECT * FROM t WHERE id > $1", Json::array({1}))->dump(),
            R"([{"id":2,"a":"v2"},{"id":3,"a":"v3"}])");
  ASSERT_TRUE(c.execute(db, "ALTER TABLE t ADD COLUMN b INTEGER DEFAULT 7"));
  // The same query text as before the ALTER, now with another value: the new column must appear
  // with its default 7, and the row with id 2 must be gone from the answer.
  EXPECT_EQ(c.select(db, "SELECT * FROM t WHERE id > $1", Json::array({2}))->dump(), R"([{"id":3,"a":"v3","b":7}])");
  // A failed run (a constraint) leaves the statement ready for the next call.
  ASSERT_TRUE(c.execute(db, "CREATE UNIQUE INDEX ua ON t (a)"));
  EXPECT_FALSE(c.execute(db, "INSERT INTO t (a) VALUES ($1)", Json::array({"v1"})));
  EXPECT_TRUE(c.execute(db, "INSERT INTO t (a) VALUES ($1)", Json::array({"v4"})));
  // More distinct statements than are kept: the oldest are dropped and made again.
  for (std::size_t i = 0; i < SqliteConnection::kCachedStatements + 10; ++i) {
    // The number in the text makes each statement a different one, ten more than are kept, so some
    // have to be dropped while the loop runs.
    auto r = c.select(db, "SELECT " + std::to_string(i) + " AS n, count(*) AS c FROM t");
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ((*r)[0]["n"], i);
  }
  EXPECT_EQ(c.select(db, "SELECT 0 AS n")->dump(), R"([{"n":0}])");
  // Four rows: v1 to v3 from the loop and v4. The refused second v1 added none.
  EXPECT_EQ(c.select(db, "SELECT count(*) AS c FROM t")->dump(), R"([{"c":4}])");
}

TEST(SqlDatabases, ATransactionSentAsOneCallIsWholeOrNotAtAll) {
  TempDir tmp;
  Client c(tmp.path());
  const std::string db = "sqlite:tx.db";
  ASSERT_TRUE(c.load(db));
  ASSERT_TRUE(c.execute(db, "CREATE TABLE t (a TEXT UNIQUE)"));
  // The parameters are numbered across the whole call, so the second insert takes $2 although it
  // is the only parameter in that statement.
  auto ok = c.execute(db, "BEGIN; INSERT INTO t VALUES ($1); INSERT INTO t VALUES ($2); COMMIT", Json::array({"a", "b"}));
  ASSERT_TRUE(ok) << error_of(ok);
  // 'c' goes in, then 'a' breaks the UNIQUE rule and the COMMIT is never reached. Without a
  // rollback after the error, 'c' would show up in the next select.
  auto bad = c.execute(db, "BEGIN; INSERT INTO t VALUES ($1); INSERT INTO t VALUES ($2); COMMIT", Json::array({"c", "a"}));
  EXPECT_EQ(error_of(bad), "error returned from database: (code: 2067) UNIQUE constraint failed: t.a");
  // Nothing of the failed call stayed, and the connection is outside any transaction again.
  EXPECT_EQ(c.select(db, "SELECT a FROM t ORDER BY a")->dump(), R"([{"a":"a"},{"a":"b"}])");
  // SQLite refuses BEGIN inside an open transaction, so this success shows that the failed one was
  // really ended.
  EXPECT_TRUE(c.execute(db, "BEGIN; INSERT INTO t VALUES ('d'); COMMIT"));
  // A transaction the page opened in an earlier call is the page's to end.
  ASSERT_TRUE(c.execute(db, "BEGIN"));
  // This failure must not end the transaction, because an earlier call opened it. If it did, the
  // ROLLBACK below would fail for lack of one.
  EXPECT_FALSE(c.execute(db, "INSERT INTO t VALUES ('a')"));
  ASSERT_TRUE(c.execute(db, "INSERT INTO t VALUES ('e')"));
  ASSERT_TRUE(c.execute(db, "ROLLBACK"));
  // The rollback took 'e' away, which leaves 'a', 'b' and 'd'.
  EXPECT_EQ(c.select(db, "SELECT count(*) AS n FROM t")->dump(), R"([{"n":3}])");
}

}  // namespace
}  // namespace tamsket::sql
