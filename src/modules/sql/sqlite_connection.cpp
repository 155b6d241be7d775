#include "modules/sql/sqlite_connection.hpp"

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
      return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
      // Arrays and objects are stored as their JSON text.
      std::string text = to_json_text(v);
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

OrderedJson column_value(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt, col);
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(stmt, col);
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      return lossy_utf8(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))));
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
      auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, col));
      OrderedJson bytes = OrderedJson::array();
      for (std::size_t i = 0; i < n; ++i) bytes.push_back(p[i]);
      return bytes;
    }
    default:
      return nullptr;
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
  // Write-ahead log: one sync per commit instead of several, and readers never block the
  // writer. A file that cannot switch (read-only media) keeps its journal.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  return SqliteConnection(db);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

template <class OnRow>
Result<void> SqliteConnection::run(std::string_view query, const Json& values, OnRow&& on_row,
                                   ExecuteResult* counts) {
  if (!values.is_array()) return fail("invalid type for values: expected an array");
  const std::size_t given = values.size();
  std::size_t used = 0;
  const char* rest = query.data();
  const char* end = query.data() + query.size();
  while (rest < end) {
    Statement s;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, rest, static_cast<int>(end - rest), &s.stmt, &tail) != SQLITE_OK)
      return std::unexpected(db_error(db_));
    rest = tail ? tail : end;
    if (!s.stmt) break;  // only blanks or comments were left

    const int params = sqlite3_bind_parameter_count(s.stmt);
    std::size_t here = 0;
    for (int i = 1; i <= params; ++i) {
      std::size_t n = parameter_number(s.stmt, i);
      if (n == 0) return fail(fmt::format("invalid parameter {}", sqlite3_bind_parameter_name(s.stmt, i)));
      here = std::max(here, n);
    }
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

    for (int i = 1; i <= params; ++i) {
      if (bind_value(s.stmt, i, values[parameter_number(s.stmt, i) - 1]) != SQLITE_OK)
        return std::unexpected(db_error(db_));
    }
    for (;;) {
      int rc = sqlite3_step(s.stmt);
      if (rc == SQLITE_ROW) {
        on_row(s.stmt);
        continue;
      }
      if (rc != SQLITE_DONE) return std::unexpected(db_error(db_));
      break;
    }
    if (counts && !sqlite3_stmt_readonly(s.stmt)) counts->rows_affected += static_cast<std::uint64_t>(sqlite3_changes64(db_));
  }
  if (used < given) return fail(count_error(used, given));
  if (counts) counts->last_insert_id = sqlite3_last_insert_rowid(db_);
  return {};
}

Result<ExecuteResult> SqliteConnection::execute(std::string_view query, const Json& values) {
  ExecuteResult out;
  auto ran = run(query, values, [](sqlite3_stmt*) {}, &out);
  if (!ran) return std::unexpected(ran.error());
  return out;
}

Result<OrderedJson> SqliteConnection::select(std::string_view query, const Json& values) {
  OrderedJson rows = OrderedJson::array();
  auto ran = run(
      query, values,
      [&rows](sqlite3_stmt* stmt) {
        OrderedJson row = OrderedJson::object();
        const int cols = sqlite3_column_count(stmt);
        for (int c = 0; c < cols; ++c) {
          const char* name = sqlite3_column_name(stmt, c);
          row[lossy_utf8(name ? name : "")] = column_value(stmt, c);
        }
        rows.push_back(std::move(row));
      },
      nullptr);
  if (!ran) return std::unexpected(ran.error());
  return rows;
}

}  // namespace tamsket::sql
