#pragma once
// The SQL plug-in's connections, by connection string ("sqlite:" + file name, the file in
// the application configuration folder). Each connection has a worker thread of its own:
// its calls run there in the order they were made, never on the caller's thread. Replies
// come on that worker, as JSON text.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modules/sql/sqlite_connection.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

namespace tamsket::sql {

// "sqlite:NAME" → the file NAME in `config_dir`. NAME is one file name: no folder part,
// not "." or "..".
Result<std::filesystem::path> database_file(const std::filesystem::path& config_dir, std::string_view db);

class Connection;

class Databases {
 public:
  using Reply = std::function<void(Result<std::string>)>;  // JSON text
  // Where the configuration folder is; asked at each first load.
  using ConfigDir = std::function<Result<std::filesystem::path>()>;

  explicit Databases(ConfigDir config_dir);
  ~Databases();  // runs what was queued, then closes every file
  Databases(const Databases&) = delete;
  Databases& operator=(const Databases&) = delete;

  // Opens the file (creating the folder with its parents and the file) unless the same
  // connection string is loaded already; answers the connection string.
  void load(const std::string& db, Reply reply);
  // [rowsAffected, lastInsertId]
  void execute(const std::string& db, std::string query, Json values, Reply reply);
  // The rows, by default an array of row objects.
  void select(const std::string& db, std::string query, Json values, Reply reply, RowShape shape = RowShape::Objects);
  // Runs what was queued before, then closes the file; answers null.
  void close(const std::string& db, Reply reply);
  // Closes every connection after its queued calls.
  void close_all();

 private:
  std::shared_ptr<Connection> find(const std::string& db);

  ConfigDir config_dir_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Connection>> connections_;
  std::vector<std::shared_ptr<Connection>> closing_;  // closed, possibly still draining
};

}  // namespace tamsket::sql
