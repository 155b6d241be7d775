#pragma once
// One SQLite database file: statements run here one at a time, with JSON values bound to
// numbered parameters and rows answered as JSON objects. Not thread-safe by design: the
// owner (a connection worker) calls it from one thread.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

struct sqlite3;

namespace tamsket::sql {

struct ExecuteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

class SqliteConnection {
 public:
  // Opens the file read-write, creating it when missing.
  static Result<SqliteConnection> open(const std::filesystem::path& file);

  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  // Every statement of `query` in order. "$N" and "?N" take values[N-1], a plain "?" the
  // next value; `values` must hold exactly as many values as the statements number.
  Result<ExecuteResult> execute(std::string_view query, const Json& values);
  // The rows of every statement of `query`, each an object keyed by column name.
  Result<OrderedJson> select(std::string_view query, const Json& values);

 private:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  template <class OnRow>
  Result<void> run(std::string_view query, const Json& values, OnRow&& on_row, ExecuteResult* counts);

  sqlite3* db_ = nullptr;
};

}  // namespace tamsket::sql
