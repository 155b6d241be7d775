#pragma once
// One SQLite database file: statements run here one at a time, with JSON values bound to
// numbered parameters and rows answered as JSON text. Not thread-safe by design: the owner
// (a connection worker) calls it from one thread.
#include <cstdint>
#include <functional>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tamsket::sql {

// How select answers its rows: an array of objects keyed by column name, or, shorter, an
// array of blocks {"columns": [names], "rows": [[values]]}, one per run of rows with the
// same columns.
enum class RowShape { Objects, Columns };

struct ExecuteResult {
  std::uint64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

class SqliteConnection {
 public:
  // Opens the file read-write, creating it when missing. Its statements may attach other
  // databases (ATTACH, and VACUUM INTO, which attaches its target) only from the file's own
  // folder; in-memory and temporary databases too, since they leave no file behind.
  static Result<SqliteConnection> open(const std::filesystem::path& file);

  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  // Every statement of `query` in order. "$N" and "?N" take values[N-1], a plain "?" the
  // next value; `values` must hold exactly as many values as the statements number. A call
  // that fails inside a transaction it began itself rolls that transaction back.
  Result<ExecuteResult> execute(std::string_view query, const Json& values);
  // The rows of every statement of `query` as JSON text. A repeated column name keeps the
  // later column's value at the first one's place.
  Result<std::string> select(std::string_view query, const Json& values, RowShape shape = RowShape::Objects);

  // Statements of one-statement queries stay prepared for the next call with the same text.
  static constexpr std::size_t kCachedStatements = 64;

 private:
  struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::size_t> numbers;  // the value each parameter takes, 1-based
    std::size_t used = 0;              // the highest of them
    bool cached = false;
  };
  struct CacheEntry {
    Prepared prepared;
    std::list<std::string>::iterator age;
  };

  SqliteConnection(sqlite3* db, std::unique_ptr<std::filesystem::path> folder)
      : db_(db), folder_(std::move(folder)) {}
  template <class OnRow>
  Result<void> run(std::string_view query, const Json& values, OnRow&& on_row, ExecuteResult* counts);
  template <class OnRow>
  Result<void> run_guarded(std::string_view query, const Json& values, OnRow&& on_row, ExecuteResult* counts);
  Result<Prepared*> cached(std::string_view query);
  void drop_cache();

  sqlite3* db_ = nullptr;
  // The resolved folder the authorizer holds on to; on the heap, so a move keeps it in place.
  std::unique_ptr<std::filesystem::path> folder_;
  // Looked up by the query's own text, without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, CacheEntry, TextHash, std::equal_to<>> cache_;
  std::list<std::string> ages_;  // most recently used first
};

}  // namespace tamsket::sql
