#include "modules/sql/sqlite_connection.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "support/text.hpp"

namespace tamsket::sql {
namespace {

// Other programs (or a second client of the same file) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 5000;

Error db_error(sqlite3* db) {
  return Error{fmt::format("error returned from database: (code: {}) {}", sqlite3_extended_errcode(db),
                           lossy_utf8(sqlite3_errmsg(db)))};
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// A kept statement is ready for its next call however this one ends.
struct ResetOnExit {
  sqlite3_stmt* stmt;
  ~ResetOnExit() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// The value number a parameter takes: "$N"/"?N" say it, a plain "?" or a named one has its
// position. 0 when the number is not usable.
std::size_t parameter_number(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_bind_parameter_name(stmt, index);
  if (!name || name[0] != '$') return static_cast<std::size_t>(index);  // "?", "?N" (index N), ":a", "@a"
  std::string_view digits(name + 1);
  if (digits.empty()) return static_cast<std::size_t>(index);
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (end != digits.data() + digits.size()) return static_cast<std::size_t>(index);  // "$name"
  if (ec != std::errc() || n == 0) return 0;
  return n;
}

// The value numbers of every parameter of `stmt`, or the error for one that has none.
Result<std::vector<std::size_t>> parameter_numbers(sqlite3_stmt* stmt, std::size_t& highest) {
  const int params = sqlite3_bind_parameter_count(stmt);
  std::vector<std::size_t> out;
  out.reserve(static_cast<std::size_t>(params));
  highest = 0;
  for (int i = 1; i <= params; ++i) {
    std::size_t n = parameter_number(stmt, i);
    if (n == 0) return fail(fmt::format("invalid parameter {}", sqlite3_bind_parameter_name(stmt, i)));
    out.push_back(n);
    highest = std::max(highest, n);
  }
  return out;
}

bool only_blanks(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != '\f' && *p != '\v') return false;
  }
  return true;
}

int bind_value(sqlite3_stmt* stmt, int index, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return sqlite3_bind_null(stmt, index);
    case Json::value_t::boolean:
      return sqlite3_bind_int64(stmt, index, v.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer:
      return sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(u));
      return sqlite3_bind_double(stmt, index, static_cast<double>(u));
    }
    case Json::value_t::number_float:
      return sqlite3_bind_double(stmt, index, v.get<double>());
    case Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    default: {
      // Arrays and objects are stored as their JSON text.
      std::string text = to_json_text(v);
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

void append_utf8_string(std::string& out, std::string_view bytes) {
  if (is_valid_utf8(bytes)) append_json_string(out, bytes);
  else append_json_string(out, lossy_utf8(bytes));
}

template <class T>
void append_number(std::string& out, T value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ec == std::errc() ? end : buf);
}

void append_column(std::string& out, sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
      append_number(out, static_cast<std::int64_t>(sqlite3_column_int64(stmt, col)));
      return;
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(stmt, col);
      if (!std::isfinite(d)) {
        out += "null";
        return;
      }
      const std::size_t at = out.size();
      append_number(out, d);
      // A whole number stays a real number, as a JSON writer would print it.
      if (out.find_first_of(".e", at) == std::string::npos) out += ".0";
      return;
    }
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      append_utf8_string(out, std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))));
      return;
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
      auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, col));
      out += '[';
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        append_number(out, static_cast<unsigned>(p[i]));
      }
      out += ']';
      return;
    }
    default:
      out += "null";
  }
}

// Rows as JSON text, written straight from the statement: no value is held twice.
class RowWriter {
 public:
  RowWriter(std::string& out, RowShape shape) : out_(out), shape_(shape) { out_ += '['; }

  void row(sqlite3_stmt* stmt, std::size_t statement) {
    if (statement != statement_ || !started_) begin_statement(stmt, statement);
    if (shape_ == RowShape::Objects) {
      if (rows_++) out_ += ',';
      out_ += '{';
      for (std::size_t i = 0; i < cols_.size(); ++i) {
        if (i) out_ += ',';
        out_ += keys_[i];
        append_column(out_, stmt, cols_[i]);
      }
      out_ += '}';
      return;
    }
    if (rows_++) out_ += ',';
    out_ += '[';
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      if (i) out_ += ',';
      append_column(out_, stmt, cols_[i]);
    }
    out_ += ']';
  }

  void finish() {
    if (shape_ == RowShape::Columns && started_) out_ += "]}";
    out_ += ']';
  }

 private:
  void begin_statement(sqlite3_stmt* stmt, std::size_t statement) {
    statement_ = statement;
    const int count = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    std::vector<int> cols;
    for (int c = 0; c < count; ++c) {
      const char* raw = sqlite3_column_name(stmt, c);
      std::string name = lossy_utf8(raw ? raw : "");
      auto same = std::find(names.begin(), names.end(), name);
      if (same != names.end()) {
        cols[static_cast<std::size_t>(same - names.begin())] = c;  // the later value, the first place
        continue;
      }
      names.push_back(std::move(name));
      cols.push_back(c);
    }
    cols_ = std::move(cols);
    if (shape_ == RowShape::Objects) {
      keys_.clear();
      for (const auto& n : names) {
        std::string key;
        append_json_string(key, n);
        key += ':';
        keys_.push_back(std::move(key));
      }
      started_ = true;
      return;
    }
    // A new block only when the columns change.
    if (started_ && names == names_) return;
    if (started_) out_ += "]},";
    out_ += "{\"columns\":[";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) out_ += ',';
      append_json_string(out_, names[i]);
    }
    out_ += "],\"rows\":[";
    names_ = std::move(names);
    rows_ = 0;
    started_ = true;
  }

  std::string& out_;
  RowShape shape_;
  bool started_ = false;
  std::size_t statement_ = 0;
  std::size_t rows_ = 0;
  std::vector<int> cols_;
  std::vector<std::string> keys_, names_;
};

// Whether an ATTACH may open `name`, resolved as SQLite resolves it (a relative name against
// the working folder, symbolic links followed): a file below `folder`, ":memory:", or ""
// (a temporary database SQLite deletes again; a plain VACUUM attaches one). A URI is refused,
// since its query may choose another mode or file system layer, and so is a name SQLite
// cannot show before the statement runs (an expression or a bound value).
bool attach_allowed(const std::filesystem::path& folder, const char* name) {
  if (!name) return false;
  const std::string_view n(name);
  if (n.empty() || n == ":memory:") return true;
  if (n.starts_with("file:")) return false;
  std::error_code ec;
  std::filesystem::path full(n);
  if (full.is_relative()) full = std::filesystem::current_path(ec) / full;
  if (ec) return false;
  const auto resolved = std::filesystem::weakly_canonical(full, ec);
  if (ec) return false;
  auto [f, r] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
  return f == folder.end() && r != resolved.end() && !r->empty();
}

// Page SQL is outside input: it must not make the plug-in write database files anywhere the
// user may write. VACUUM INTO shows up here as the ATTACH of its target, when it runs.
int authorize(void* folder, int action, const char* name, const char*, const char*, const char*) {
  if (action != SQLITE_ATTACH) return SQLITE_OK;
  try {
    return attach_allowed(*static_cast<const std::filesystem::path*>(folder), name) ? SQLITE_OK : SQLITE_DENY;
  } catch (...) {
    return SQLITE_DENY;  // nothing may unwind through SQLite
  }
}

std::string count_error(std::size_t used, std::size_t given) {
  return fmt::format("wrong number of parameters: the query uses {} but {} {} given", used, given,
                     given == 1 ? "was" : "were");
}

}  // namespace

Result<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    Error e = db ? db_error(db) : Error{fmt::format("error returned from database: (code: {}) {}", rc, sqlite3_errstr(rc))};
    sqlite3_close_v2(db);
    return std::unexpected(std::move(e));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A folder that cannot be resolved is compared as written: what lies outside stays refused.
  std::error_code ec;
  auto parent = std::filesystem::absolute(file, ec).parent_path();
  if (ec) parent = file.parent_path();
  auto resolved = std::filesystem::weakly_canonical(parent, ec);
  auto folder = std::make_unique<std::filesystem::path>(ec ? parent.lexically_normal() : std::move(resolved));
  sqlite3_set_authorizer(db, authorize, folder.get());
  // Write-ahead log: one sync per commit instead of several, and readers never block the
  // writer. A file that cannot switch (read-only media) keeps its journal.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  return SqliteConnection(db, std::move(folder));
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      folder_(std::move(other.folder_)),
      cache_(std::move(other.cache_)),
      ages_(std::move(other.ages_)) {
  other.cache_.clear();
  other.ages_.clear();
}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    drop_cache();
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    folder_ = std::move(other.folder_);
    cache_ = std::move(other.cache_);
    ages_ = std::move(other.ages_);
    other.cache_.clear();
    other.ages_.clear();
  }
  return *this;
}

SqliteConnection::~SqliteConnection() {
  drop_cache();
  sqlite3_close_v2(db_);
}

void SqliteConnection::drop_cache() {
  for (auto& [text, entry] : cache_) sqlite3_finalize(entry.prepared.stmt);
  cache_.clear();
  ages_.clear();
}

// The kept statement of a one-statement query, prepared and kept on first use; null for a
// query of several statements (or none), which is prepared afresh every time.
Result<SqliteConnection::Prepared*> SqliteConnection::cached(std::string_view query) {
  if (auto it = cache_.find(query); it != cache_.end()) {
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return &it->second.prepared;
  }
  const char* end = query.data() + query.size();
  Statement s;
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db_, query.data(), static_cast<int>(query.size()), SQLITE_PREPARE_PERSISTENT, &s.stmt,
                         &tail) != SQLITE_OK)
    return std::unexpected(db_error(db_));
  if (!s.stmt) return nullptr;
  const char* rest = tail ? tail : end;
  if (!only_blanks(rest, end)) {
    // Comments alone after the statement still make one statement.
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db_, rest, static_cast<int>(end - rest), &next, nullptr);
    sqlite3_finalize(next);
    if (rc != SQLITE_OK || next) return nullptr;
  }
  Prepared p;
  auto numbers = parameter_numbers(s.stmt, p.used);
  if (!numbers) return std::unexpected(numbers.error());
  p.numbers = std::move(*numbers);
  p.stmt = std::exchange(s.stmt, nullptr);
  p.cached = true;
  if (cache_.size() >= kCachedStatements) {
    auto oldest = cache_.find(ages_.back());
    sqlite3_finalize(oldest->second.prepared.stmt);
    cache_.erase(oldest);
    ages_.pop_back();
  }
  ages_.emplace_front(query);
  auto [it, inserted] = cache_.emplace(ages_.front(), CacheEntry{std::move(p), ages_.begin()});
  return &it->second.prepared;
}

template <class OnRow>
Result<void> SqliteConnection::run(std::string_view query, const Json& values, OnRow&& on_row,
                                   ExecuteResult* counts) {
  if (!values.is_array()) return fail("invalid type for values: expected an array");
  const std::size_t given = values.size();

  auto step_all = [&](sqlite3_stmt* stmt, const std::vector<std::size_t>& numbers,
                      std::size_t statement) -> Result<void> {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (bind_value(stmt, static_cast<int>(i + 1), values[numbers[i] - 1]) != SQLITE_OK)
        return std::unexpected(db_error(db_));
    }
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        on_row(stmt, statement);
        continue;
      }
      if (rc != SQLITE_DONE) return std::unexpected(db_error(db_));
      break;
    }
    if (counts && !sqlite3_stmt_readonly(stmt)) counts->rows_affected += static_cast<std::uint64_t>(sqlite3_changes64(db_));
    return {};
  };

  auto one = cached(query);
  if (!one) return std::unexpected(one.error());
  if (*one) {
    Prepared& p = **one;
    if (p.used != given) return fail(count_error(p.used, given));
    ResetOnExit reset{p.stmt};
    if (auto ran = step_all(p.stmt, p.numbers, 0); !ran) return ran;
    if (counts) counts->last_insert_id = sqlite3_last_insert_rowid(db_);
    return {};
  }

  std::size_t used = 0;
  const char* rest = query.data();
  const char* end = query.data() + query.size();
  for (std::size_t statement = 0; rest < end; ++statement) {
    Statement s;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, rest, static_cast<int>(end - rest), &s.stmt, &tail) != SQLITE_OK)
      return std::unexpected(db_error(db_));
    rest = tail ? tail : end;
    if (!s.stmt) break;  // only blanks or comments were left

    std::size_t here = 0;
    auto numbers = parameter_numbers(s.stmt, here);
    if (!numbers) return std::unexpected(numbers.error());
    used = std::max(used, here);
    if (here > given) return fail(count_error(here, given));
    // Unused values are a caller error too; refuse them before the last statement runs.
    bool last = true;
    if (rest < end) {
      sqlite3_stmt* next = nullptr;
      int rc = sqlite3_prepare_v2(db_, rest, static_cast<int>(end - rest), &next, nullptr);
      last = rc == SQLITE_OK && next == nullptr;
      sqlite3_finalize(next);
    }
    if (last && used < given) return fail(count_error(used, given));
    if (auto ran = step_all(s.stmt, *numbers, statement); !ran) return ran;
  }
  if (used < given) return fail(count_error(used, given));
  if (counts) counts->last_insert_id = sqlite3_last_insert_rowid(db_);
  return {};
}

template <class OnRow>
Result<void> SqliteConnection::run_guarded(std::string_view query, const Json& values, OnRow&& on_row,
                                           ExecuteResult* counts) {
  const bool outside = sqlite3_get_autocommit(db_) != 0;
  auto ran = run(query, values, std::forward<OnRow>(on_row), counts);
  // "BEGIN; ...; COMMIT" sent as one call that fails part-way must not leave the connection
  // inside its transaction: every later call of every page would join it.
  if (!ran && outside && sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return ran;
}

Result<ExecuteResult> SqliteConnection::execute(std::string_view query, const Json& values) {
  ExecuteResult out;
  auto ran = run_guarded(query, values, [](sqlite3_stmt*, std::size_t) {}, &out);
  if (!ran) return std::unexpected(ran.error());
  return out;
}

Result<std::string> SqliteConnection::select(std::string_view query, const Json& values, RowShape shape) {
  std::string out;
  RowWriter rows(out, shape);
  auto ran = run_guarded(query, values, [&rows](sqlite3_stmt* stmt, std::size_t statement) { rows.row(stmt, statement); },
                         nullptr);
  if (!ran) return std::unexpected(ran.error());
  rows.finish();
  return out;
}

}  // namespace tamsket::sql
