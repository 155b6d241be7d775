// The SQL plug-in's own cost: the same work through the plug-in's connections (each call
// waits for its JSON reply, as a page awaits it) and through the sqlite3 C API on the calling
// thread with each statement prepared once. Cases: 10,000 single-row inserts, the same inside
// one transaction, 10,000 single-row selects, and a select of 1,000 rows (100 times). A third
// side, not a goal, splits the plug-in's figure: its connection called on the calling thread
// with the same JSON values, i.e. the plug-in without the handoff to the connection's worker
// and back. The sides work on files of their own and take turns in small slices of each case,
// so a change of load meets them alike; three rounds, the medians and their ratios to the C
// API are printed. The files live on /dev/shm when it exists, so syncing does not hide the
// plug-in's cost.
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
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "modules/sql/databases.hpp"
#include "modules/sql/sqlite_connection.hpp"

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

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

enum Case { kInsert, kInsertTx, kSelectOne, kSelectWide, kCases };

struct CaseInfo {
  const char* label;
  int calls;  // timed calls of the case
  int slice;  // calls per turn
};
constexpr CaseInfo kCaseInfo[kCases] = {
    {"10,000 single-row inserts", kRows, 250},
    {"10,000 inserts in one transaction", kRows, 250},
    {"10,000 single-row selects", kRows, 250},
    {"one select of 1,000 rows (mean of 100)", kWideSelects, 5},
};

constexpr const char* kCreate = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
                                "CREATE TABLE u (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)";
constexpr const char* kInsertT = "INSERT INTO t (id, name, n) VALUES ($1, $2, $3)";
constexpr const char* kInsertU = "INSERT INTO u (id, name, n) VALUES ($1, $2, $3)";
constexpr const char* kSelectOneQ = "SELECT id, name, n FROM t WHERE id = $1";
constexpr const char* kSelectWideQ = "SELECT id, name, n FROM t WHERE id < $1 ORDER BY id";

// One side of the comparison: a case opens (untimed set-up is none; BEGIN counts), runs its
// calls one at a time, and closes (COMMIT counts).
class Side {
 public:
  virtual ~Side() = default;
  virtual void open_case(Case) {}
  virtual void call(Case c, int i) = 0;
  virtual void close_case(Case) {}
};

// A side whose statements take the plug-in's JSON values: the cases are made of its four calls.
class JsonSide : public Side {
 public:
  void open_case(Case c) override {
    if (c == kInsertTx) exec("BEGIN");
  }
  void close_case(Case c) override {
    if (c == kInsertTx) exec("COMMIT");
  }
  void call(Case c, int i) override {
    switch (c) {
      case kInsert: exec(kInsertT, Json::array({i, "row", i * 2})); break;
      case kInsertTx: exec(kInsertU, Json::array({i, "row", i * 2})); break;
      case kSelectOne:
        if (!select(kSelectOneQ, Json::array({i}), sql::RowShape::Objects).starts_with("[{")) std::exit(1);
        break;
      default:
        if (select(kSelectWideQ, Json::array({kWideRows}), sql::RowShape::Columns).size() < kWideRows * 10)
          std::exit(1);
    }
  }

 protected:
  // Each ends the run on a failure.
  virtual void exec(const char* q, Json values = Json::array()) = 0;
  virtual std::string select(const char* q, Json values, sql::RowShape shape) = 0;
};

class Plugin : public JsonSide {
 public:
  explicit Plugin(const fs::path& dir) : dbs_([dir]() -> Result<fs::path> { return dir; }) {
    wait([&](auto reply) { dbs_.load(db_, std::move(reply)); });
    exec(kCreate);
  }

 private:
  static std::string wait(const std::function<void(sql::Databases::Reply)>& start) {
    std::promise<Result<std::string>> p;
    auto f = p.get_future();
    start([&p](Result<std::string> r) { p.set_value(std::move(r)); });
    auto r = f.get();
    if (!r) {
      std::fprintf(stderr, "plug-in call failed: %s\n", r.error().message.c_str());
      std::exit(1);
    }
    return std::move(*r);
  }
  void exec(const char* q, Json values = Json::array()) override {
    wait([&](auto reply) { dbs_.execute(db_, q, std::move(values), std::move(reply)); });
  }
  std::string select(const char* q, Json values, sql::RowShape shape) override {
    return wait([&](auto reply) { dbs_.select(db_, q, std::move(values), std::move(reply), shape); });
  }

  sql::Databases dbs_;
  const std::string db_ = "sqlite:plugin.db";
};

// The plug-in's connection without its worker: each call made and answered on this thread.
class Connection : public JsonSide {
 public:
  explicit Connection(const fs::path& file) {
    auto opened = sql::SqliteConnection::open(file);
    if (!opened) std::exit(1);
    db_.emplace(std::move(*opened));
    exec(kCreate);
  }

 private:
  void exec(const char* q, Json values = Json::array()) override {
    if (!db_->execute(q, values)) std::exit(1);
  }
  std::string select(const char* q, Json values, sql::RowShape shape) override {
    auto rows = db_->select(q, values, shape);
    if (!rows) std::exit(1);
    return std::move(*rows);
  }
  std::optional<sql::SqliteConnection> db_;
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

class Direct : public Side {
 public:
  explicit Direct(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      std::exit(1);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, kInsertT, -1, &insert_t_, nullptr);
    sqlite3_prepare_v2(db_, kInsertU, -1, &insert_u_, nullptr);
    sqlite3_prepare_v2(db_, kSelectOneQ, -1, &one_, nullptr);
    sqlite3_prepare_v2(db_, kSelectWideQ, -1, &wide_, nullptr);
  }
  ~Direct() override {
    for (auto* st : {insert_t_, insert_u_, one_, wide_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  void open_case(Case c) override {
    if (c == kInsertTx) sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  }
  void close_case(Case c) override {
    if (c == kInsertTx) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  void call(Case c, int i) override {
    switch (c) {
      case kInsert: insert(insert_t_, i); break;
      case kInsertTx: insert(insert_u_, i); break;
      case kSelectOne:
        if (read_rows(one_, i) != 1) std::exit(1);
        break;
      default:
        if (read_rows(wide_, kWideRows) != kWideRows) std::exit(1);
    }
  }

 private:
  static void insert(sqlite3_stmt* st, int i) {
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, "row", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, i * 2);
    if (sqlite3_step(st) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(st);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *insert_t_ = nullptr, *insert_u_ = nullptr, *one_ = nullptr, *wide_ = nullptr;
};

struct Times {
  double ms[kCases] = {};
};

// Every case on every side, the sides taking turns slice by slice (which goes first turns
// about with each slice too).
std::vector<Times> run_sides(const std::vector<Side*>& sides) {
  std::vector<Times> out(sides.size());
  for (int c = 0; c < kCases; ++c) {
    const auto& info = kCaseInfo[c];
    const auto kase = static_cast<Case>(c);
    std::vector<Clock::duration> spent(sides.size(), Clock::duration::zero());
    std::size_t turn = 0;
    for (int from = 0; from < info.calls; from += info.slice, ++turn) {
      const int to = std::min(info.calls, from + info.slice);
      for (std::size_t k = 0; k < sides.size(); ++k) {
        const std::size_t s = (k + turn) % sides.size();
        auto a = Clock::now();
        if (from == 0) sides[s]->open_case(kase);
        for (int i = from; i < to; ++i) sides[s]->call(kase, i);
        if (to == info.calls) sides[s]->close_case(kase);
        spent[s] += Clock::now() - a;
      }
    }
    for (std::size_t s = 0; s < sides.size(); ++s)
      out[s].ms[c] = ms(spent[s]) / (c == kSelectWide ? kWideSelects : 1);
  }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int reference(int rounds) {
  for (int r = 0; r < rounds; ++r) {
    auto dir = bench_dir();
    Times t;
    {
      Direct d(dir / "direct.db");
      t = run_sides({&d})[0];
    }
    std::printf("%.3f %.3f\n", t.ms[kInsertTx], t.ms[kSelectWide]);
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--reference") == 0) return reference(std::max(1, std::atoi(argv[2])));
  std::vector<Times> plug, conn, ref;
  for (int round = 0; round < kRounds; ++round) {
    auto dir = bench_dir();
    {
      Plugin p(dir);
      Connection n(dir / "connection.db");
      Direct d(dir / "direct.db");
      auto t = run_sides({&p, &n, &d});
      plug.push_back(t[0]);
      conn.push_back(t[1]);
      ref.push_back(t[2]);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  for (int c = 0; c < kCases; ++c) {
    std::vector<double> p, n, r;
    for (const auto& t : plug) p.push_back(t.ms[c]);
    for (const auto& t : conn) n.push_back(t.ms[c]);
    for (const auto& t : ref) r.push_back(t.ms[c]);
    const double pm = median(p), nm = median(n), rm = median(r);
    std::printf("%s: plug-in %.3f ms, sqlite3 C API %.3f ms, ratio %.2fx (goal <= 1.50x; medians of %d); "
                "its connection without the worker %.3f ms, %.2fx\n",
                kCaseInfo[c].label, pm, rm, pm / rm, kRounds, nm, nm / rm);
  }
  return 0;
}
