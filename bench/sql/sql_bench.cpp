// 10,000 single-row inserts, then 10,000 single-row selects, through the SQL plug-in's
// connections (each call waits for its reply, as a page awaits it) against the same
// statements through the sqlite3 C API on the calling thread. Prints both times and the
// overhead ratio. The files live on /dev/shm when it exists, so syncing does not hide
// the plug-in's own cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "modules/sql/databases.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tamsket;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;

fs::path bench_dir() {
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "tamsket-sql-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Times {
  double insert = 0, select = 0;
};

Times through_plugin(const fs::path& dir) {
  sql::Databases dbs([dir]() -> Result<fs::path> { return dir; });
  const std::string db = "sqlite:plugin.db";
  auto call = [](auto start) {
    std::promise<Result<OrderedJson>> p;
    auto f = p.get_future();
    start([&p](Result<OrderedJson> r) { p.set_value(std::move(r)); });
    auto r = f.get();
    if (!r) {
      std::fprintf(stderr, "plug-in call failed: %s\n", r.error().message.c_str());
      std::exit(1);
    }
    return *r;
  };
  call([&](auto reply) { dbs.load(db, std::move(reply)); });
  call([&](auto reply) {
    dbs.execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)", Json::array(), std::move(reply));
  });
  Times t;
  auto a = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    call([&](auto reply) {
      dbs.execute(db, "INSERT INTO t (id, name, n) VALUES ($1, $2, $3)", Json::array({i, "row", i * 2}),
                  std::move(reply));
    });
  }
  auto b = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    auto rows = call([&](auto reply) {
      dbs.select(db, "SELECT id, name, n FROM t WHERE id = $1", Json::array({i}), std::move(reply));
    });
    if (rows.size() != 1) std::exit(1);
  }
  auto c = Clock::now();
  t.insert = seconds(a, b);
  t.select = seconds(b, c);
  return t;
}

Times direct(const fs::path& dir) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "direct.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    std::exit(1);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)", nullptr, nullptr, nullptr);
  Times t;
  auto a = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    // Prepared per call, as the plug-in does with each query text it gets; the same open flags.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (id, name, n) VALUES ($1, $2, $3)", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, "row", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, i * 2);
    if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
    sqlite3_finalize(st);
  }
  auto b = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name, n FROM t WHERE id = $1", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, i);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      rows++;
      (void)sqlite3_column_int64(st, 0);
      (void)sqlite3_column_text(st, 1);
      (void)sqlite3_column_int64(st, 2);
    }
    sqlite3_finalize(st);
    if (rows != 1) std::exit(1);
  }
  auto c = Clock::now();
  sqlite3_close(db);
  t.insert = seconds(a, b);
  t.select = seconds(b, c);
  return t;
}

}  // namespace

int main() {
  // Each side runs three times on fresh files, interleaved; the fastest run counts, so
  // warm-up and a busy machine weigh on neither side alone.
  Times ref{1e9, 1e9}, plug{1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    auto dir = bench_dir();
    Times d = direct(dir), p = through_plugin(dir);
    ref = {std::min(ref.insert, d.insert), std::min(ref.select, d.select)};
    plug = {std::min(plug.insert, p.insert), std::min(plug.select, p.select)};
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::printf("%d inserts: plug-in %.3f s, sqlite3 directly %.3f s, ratio %.2f\n", kRows, plug.insert, ref.insert,
              plug.insert / ref.insert);
  std::printf("%d selects: plug-in %.3f s, sqlite3 directly %.3f s, ratio %.2f\n", kRows, plug.select, ref.select,
              plug.select / ref.select);
  return 0;
}
