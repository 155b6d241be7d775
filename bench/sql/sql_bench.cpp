// The SQL plug-in's own cost: the same work through the plug-in's connections (each call
// waits for its JSON reply, as a page awaits it) and through the sqlite3 C API on the calling
// thread with each statement prepared once. Cases: 10,000 single-row inserts, the same inside
// one transaction, 10,000 single-row selects, and a select of 1,000 rows (100 times). Both
// sides run on fresh files in turn, three rounds; the medians and their ratio are printed.
// The files live on /dev/shm when it exists, so syncing does not hide the plug-in's cost.
//
//   sql_bench                      the comparison above
//   sql_bench --reference ROUNDS   the C API only, for the page benchmark: one line per round,
//                                  "insert_tx_ms select1000_ms" (10,000 inserts in a
//                                  transaction; one select of 1,000 rows)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "modules/sql/databases.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tamsket;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kWideRows = 1000;
constexpr int kWideSelects = 100;
constexpr int kRounds = 3;

fs::path bench_dir() {
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string tmpl = (base / "tamsket-sql-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Times {
  double insert = 0, insert_tx = 0, select = 0, select_wide = 0;
};

constexpr const char* kCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)";
constexpr const char* kInsert = "INSERT INTO t (id, name, n) VALUES ($1, $2, $3)";
constexpr const char* kSelectOne = "SELECT id, name, n FROM t WHERE id = $1";
constexpr const char* kSelectWide = "SELECT id, name, n FROM t WHERE id < $1 ORDER BY id";

Times through_plugin(const fs::path& dir) {
  sql::Databases dbs([dir]() -> Result<fs::path> { return dir; });
  const std::string db = "sqlite:plugin.db";
  auto call = [](const std::function<void(sql::Databases::Reply)>& start) {
    std::promise<Result<std::string>> p;
    auto f = p.get_future();
    start([&p](Result<std::string> r) { p.set_value(std::move(r)); });
    auto r = f.get();
    if (!r) {
      std::fprintf(stderr, "plug-in call failed: %s\n", r.error().message.c_str());
      std::exit(1);
    }
    return std::move(*r);
  };
  auto exec = [&](const char* q, Json values = Json::array()) {
    return call([&](auto reply) { dbs.execute(db, q, std::move(values), std::move(reply)); });
  };
  call([&](auto reply) { dbs.load(db, std::move(reply)); });
  exec(kCreate);
  exec("CREATE TABLE u (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)");
  Times t;
  auto a = Clock::now();
  for (int i = 0; i < kRows; ++i) exec(kInsert, Json::array({i, "row", i * 2}));
  auto b = Clock::now();
  exec("BEGIN");
  for (int i = 0; i < kRows; ++i) exec("INSERT INTO u (id, name, n) VALUES ($1, $2, $3)", Json::array({i, "row", i * 2}));
  exec("COMMIT");
  auto c = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    auto rows = call([&](auto reply) { dbs.select(db, kSelectOne, Json::array({i}), std::move(reply)); });
    if (!rows.starts_with("[{")) std::exit(1);
  }
  auto d = Clock::now();
  for (int i = 0; i < kWideSelects; ++i) {
    auto rows = call([&](auto reply) {
      dbs.select(db, kSelectWide, Json::array({kWideRows}), std::move(reply), sql::RowShape::Columns);
    });
    if (rows.size() < kWideRows * 10) std::exit(1);
  }
  auto e = Clock::now();
  t.insert = ms(a, b);
  t.insert_tx = ms(b, c);
  t.select = ms(c, d);
  t.select_wide = ms(d, e) / kWideSelects;
  return t;
}

struct Direct {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  explicit Direct(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      std::exit(1);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
  }
  ~Direct() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  void insert_rows(int from, int to) {
    for (int i = from; i < to; ++i) {
      sqlite3_bind_int64(insert, 1, i);
      sqlite3_bind_text(insert, 2, "row", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 3, i * 2);
      if (sqlite3_step(insert) != SQLITE_DONE) std::exit(1);
      sqlite3_reset(insert);
    }
  }
};

// Runs a kept statement with its one parameter, reading every column of every row.
int read_rows(sqlite3_stmt* st, int arg) {
  sqlite3_bind_int64(st, 1, arg);
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    rows++;
    (void)sqlite3_column_int64(st, 0);
    (void)sqlite3_column_text(st, 1);
    (void)sqlite3_column_int64(st, 2);
  }
  sqlite3_reset(st);
  return rows;
}

Times direct(const fs::path& dir) {
  Times t;
  {
    Direct d(dir / "direct.db");
    auto a = Clock::now();
    d.insert_rows(0, kRows);
    auto b = Clock::now();
    sqlite3_exec(d.db, "DELETE FROM t", nullptr, nullptr, nullptr);
    auto b2 = Clock::now();
    sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
    d.insert_rows(0, kRows);
    sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
    auto c = Clock::now();
    sqlite3_stmt* one = nullptr;
    sqlite3_prepare_v2(d.db, kSelectOne, -1, &one, nullptr);
    for (int i = 0; i < kRows; ++i) {
      if (read_rows(one, i) != 1) std::exit(1);
    }
    sqlite3_finalize(one);
    auto e = Clock::now();
    sqlite3_stmt* wide = nullptr;
    sqlite3_prepare_v2(d.db, kSelectWide, -1, &wide, nullptr);
    for (int i = 0; i < kWideSelects; ++i) {
      if (read_rows(wide, kWideRows) != kWideRows) std::exit(1);
    }
    sqlite3_finalize(wide);
    auto f = Clock::now();
    t.insert = ms(a, b);
    t.insert_tx = ms(b2, c);
    t.select = ms(c, e);
    t.select_wide = ms(e, f) / kWideSelects;
  }
  return t;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int reference(int rounds) {
  for (int r = 0; r < rounds; ++r) {
    auto dir = bench_dir();
    Times t = direct(dir);
    std::printf("%.3f %.3f\n", t.insert_tx, t.select_wide);
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--reference") == 0) return reference(std::max(1, std::atoi(argv[2])));
  std::vector<Times> plug, ref;
  for (int round = 0; round < kRounds; ++round) {
    auto dir = bench_dir();
    // Turn about, so that neither side always runs first.
    if (round % 2 == 0) {
      ref.push_back(direct(dir));
      plug.push_back(through_plugin(dir));
    } else {
      plug.push_back(through_plugin(dir));
      ref.push_back(direct(dir));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  auto row = [&](const char* what, double Times::*field) {
    std::vector<double> p, r;
    for (const auto& t : plug) p.push_back(t.*field);
    for (const auto& t : ref) r.push_back(t.*field);
    const double pm = median(p), rm = median(r);
    std::printf("%s: plug-in %.3f ms, sqlite3 C API %.3f ms, ratio %.2fx (medians of %d)\n", what, pm, rm, pm / rm,
                kRounds);
  };
  row("10,000 single-row inserts", &Times::insert);
  row("10,000 inserts in one transaction", &Times::insert_tx);
  row("10,000 single-row selects", &Times::select);
  row("one select of 1,000 rows (mean of 100)", &Times::select_wide);
  return 0;
}
