#include "modules/sql/databases.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "modules/sql/sqlite_connection.hpp"
#include "support/fs.hpp"

namespace tamsket::sql {
namespace {

constexpr std::string_view kScheme = "sqlite:";
// How long an idle worker watches for the next call before it sleeps.
constexpr auto kWatchForNext = std::chrono::microseconds(50);

Error not_loaded(const std::string& db) { return Error{fmt::format("database {} not loaded", db)}; }

}  // namespace

Result<std::filesystem::path> database_file(const std::filesystem::path& config_dir, std::string_view db) {
  if (!db.starts_with(kScheme))
    return fail(fmt::format("unsupported database {}: the connection string must start with \"sqlite:\"", db));
  std::string_view name = db.substr(kScheme.size());
  // One file of the configuration folder, nothing above or beside it.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return fail(fmt::format("invalid database name {}: it must be a file name without a folder part",
                            std::string(name)));
  return config_dir / std::string(name);
}

// One connection's worker: a FIFO of calls run on a thread of its own, which ends once it
// is told to stop and the queue is empty.
class Connection {
 public:
  using Job = std::function<void(std::optional<SqliteConnection>&)>;

  explicit Connection(std::filesystem::path file) : file_(std::move(file)) {}

  static std::shared_ptr<Connection> start(std::filesystem::path file) {
    auto c = std::make_shared<Connection>(std::move(file));
    std::thread([c] { c->work(); }).detach();
    return c;
  }

  const std::filesystem::path& file() const { return file_; }

  void post(Job job) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
      queued_.store(queue_.size(), std::memory_order_release);
      wake = sleeping_;
    }
    if (wake) cv_.notify_all();
  }

  // The worker runs what is queued, closes the file and ends.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
  }

  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  void wait_stopped() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return stopped_; });
  }

 private:
  void work() {
    std::optional<SqliteConnection> db;
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty() && !stopping_) {
        // A page that awaits each call before the next sends the next within microseconds:
        // watching for it a little while costs less than falling asleep and being woken.
        lock.unlock();
        watch_for_next();
        lock.lock();
      }
      sleeping_ = true;
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      sleeping_ = false;
      if (queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
      lock.unlock();
      try {
        job(db);
      } catch (...) {
        // A reply that throws must not take the worker (and every later call) with it.
      }
      job = nullptr;
      lock.lock();
    }
    lock.unlock();
    db.reset();
    lock.lock();
    stopped_ = true;
    cv_.notify_all();
  }

  // Reading the clock costs more than a look at the queue: it is read once every
  // kLooksPerClock looks, with a pause between looks that leaves the core to its sibling.
  void watch_for_next() {
    constexpr int kLooksPerClock = 64;
    const auto until = std::chrono::steady_clock::now() + kWatchForNext;
    for (;;) {
      for (int i = 0; i < kLooksPerClock; ++i) {
        if (queued_.load(std::memory_order_acquire) != 0) return;
        pause();
      }
      if (std::chrono::steady_clock::now() >= until) return;
    }
  }

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), for watching without the lock
  bool sleeping_ = false;               // the worker waits on cv_
  bool stopping_ = false;
  bool stopped_ = false;
};

Databases::Databases(ConfigDir config_dir) : config_dir_(std::move(config_dir)) {}

Databases::~Databases() { close_all(); }

std::shared_ptr<Connection> Databases::find(const std::string& db) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(db);
  return it == connections_.end() ? nullptr : it->second;
}

void Databases::load(const std::string& db, Reply reply) {
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(db);
    if (it != connections_.end()) {
      conn = it->second;
    } else {
      auto dir = config_dir_();
      if (!dir) return reply(std::unexpected(dir.error()));
      auto file = database_file(*dir, db);
      if (!file) return reply(std::unexpected(file.error()));
      conn = Connection::start(std::move(*file));
      connections_.emplace(db, conn);
    }
  }
  // A second load of the same string shares the connection (and opens it again only when
  // the first open failed).
  conn->post([db, file = conn->file(), reply = std::move(reply)](std::optional<SqliteConnection>& handle) {
    if (!handle) {
      if (auto made = create_dir_all(file.parent_path()); !made) {
        return reply(fail(fmt::format("cannot create the configuration folder {}: {}", file.parent_path().string(),
                                      made.error().message)));
      }
      auto opened = SqliteConnection::open(file);
      if (!opened) return reply(std::unexpected(opened.error()));
      handle.emplace(std::move(*opened));
    }
    reply(to_json_text(Json(db)));
  });
}

void Databases::execute(const std::string& db, std::string query, Json values, Reply reply) {
  auto conn = find(db);
  if (!conn) return reply(std::unexpected(not_loaded(db)));
  conn->post([db, query = std::move(query), values = std::move(values),
              reply = std::move(reply)](std::optional<SqliteConnection>& handle) {
    if (!handle) return reply(std::unexpected(not_loaded(db)));
    auto r = handle->execute(query, values);
    if (!r) return reply(std::unexpected(r.error()));
    reply(fmt::format("[{},{}]", r->rows_affected, r->last_insert_id));
  });
}

void Databases::select(const std::string& db, std::string query, Json values, Reply reply, RowShape shape) {
  auto conn = find(db);
  if (!conn) return reply(std::unexpected(not_loaded(db)));
  conn->post([db, query = std::move(query), values = std::move(values), reply = std::move(reply),
              shape](std::optional<SqliteConnection>& handle) {
    if (!handle) return reply(std::unexpected(not_loaded(db)));
    reply(handle->select(query, values, shape));
  });
}

void Databases::close(const std::string& db, Reply reply) {
  std::shared_ptr<Connection> conn;
  {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(db);
    if (it == connections_.end()) return reply(std::unexpected(not_loaded(db)));
    conn = std::move(it->second);
    connections_.erase(it);
    std::erase_if(closing_, [](const auto& c) { return c->stopped(); });
    closing_.push_back(conn);
  }
  conn->post([db, reply = std::move(reply)](std::optional<SqliteConnection>& handle) {
    if (!handle) return reply(std::unexpected(not_loaded(db)));
    handle.reset();
    reply(std::string("null"));
  });
  conn->stop();
}

void Databases::close_all() {
  std::map<std::string, std::shared_ptr<Connection>> all;
  std::vector<std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    all.swap(connections_);
    closing.swap(closing_);
  }
  for (auto& [db, conn] : all) conn->stop();
  for (auto& [db, conn] : all) conn->wait_stopped();
  for (auto& conn : closing) conn->wait_stopped();
}

}  // namespace tamsket::sql
