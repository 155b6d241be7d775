#include "modules/process_manager.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/log.hpp"
#include "support/subprocess.hpp"
#include "support/text.hpp"

namespace tamsket {

OrderedJson ProcessOutput::to_json() const {
  OrderedJson j;
  j["session_id"] = session_id;
  j["output_type"] = output_type;
  j["data"] = data;
  return j;
}

namespace process_detail {

constexpr std::size_t kReadBuffer = 8192;
constexpr std::size_t kFlushAbove = 4096;
constexpr int kQuietFlushMs = 10;
constexpr auto kExitPoll = std::chrono::milliseconds(100);
// After the program ended, its exit is held back this long at most for the output monitors
// to deliver what is left in the pipes (longer only if a process of its own keeps them open).
constexpr auto kExitAfterOutput = std::chrono::seconds(1);

// The output monitors of one run, so that its exit can follow their last event.
struct RunStreams {
  std::mutex mutex;
  std::condition_variable cv;
  int open = 2;

  void close_one() {
    {
      std::lock_guard lock(mutex);
      --open;
    }
    cv.notify_all();
  }
};

struct Session {
  std::uint64_t generation = 0;
  subprocess::Child child;
  // Invalid while a write has taken it, and for good after a failed write.
  subprocess::UniqueFd stdin_fd;
  std::shared_ptr<RunStreams> streams;
};

struct Shared {
  Shared() : stop_event(::eventfd(0, EFD_CLOEXEC)) {}
  ~Shared() {
    if (stop_event >= 0) ::close(stop_event);
  }

  std::mutex table_mutex;
  std::unordered_map<std::string, Session> sessions;
  std::uint64_t next_generation = 1;

  // Signalled once when the manager goes away, never drained.
  int stop_event;
  std::atomic<bool> stopping{false};

  std::mutex monitors_mutex;
  std::condition_variable monitors_cv;
  int monitors = 0;

  void monitor_started() {
    std::lock_guard lock(monitors_mutex);
    ++monitors;
  }
  void monitor_ended() {
    {
      std::lock_guard lock(monitors_mutex);
      --monitors;
    }
    monitors_cv.notify_all();
  }
};

}  // namespace process_detail

using process_detail::RunStreams;
using process_detail::Session;
using process_detail::Shared;

namespace {

void emit_output(AppHandle& app, const std::string& id, std::string_view type, std::string data) {
  try {
    app.emit("process-output", ProcessOutput{id, std::string(type), std::move(data)}.to_json());
  } catch (const std::exception& e) {
    log::warn("[ProcessManager] could not emit output of {}: {}", id, e.what());
  }
}

struct MonitorGuard {
  explicit MonitorGuard(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
  ~MonitorGuard() { shared->monitor_ended(); }
  std::shared_ptr<Shared> shared;
};

// Streams one output pipe: a line goes out with the read that completes it, anything else
// after 10 ms of quiet or once more than 4,096 bytes are pending. A character split between
// reads is held back until it is whole.
void output_monitor(AppHandle& app, std::shared_ptr<Shared> shared, std::string id, subprocess::UniqueFd fd,
                    std::string_view type, std::shared_ptr<RunStreams> streams) {
  MonitorGuard guard(shared);
  std::string pending;
  pending.reserve(process_detail::kFlushAbove + process_detail::kReadBuffer);
  Utf8StreamDecoder decoder;
  char buf[process_detail::kReadBuffer];
  const auto flush = [&] {
    std::string text = decoder.feed(pending);
    pending.clear();
    if (!text.empty()) emit_output(app, id, type, std::move(text));
  };
  for (;;) {
    pollfd fds[2] = {{fd.get(), POLLIN, 0}, {shared->stop_event, POLLIN, 0}};
    const int r = ::poll(fds, 2, pending.empty() ? -1 : process_detail::kQuietFlushMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;
    if (r == 0) {
      flush();
      continue;
    }
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      pending.append(buf, static_cast<std::size_t>(n));
      if (std::memchr(buf, '\n', static_cast<std::size_t>(n)) || pending.size() > process_detail::kFlushAbove) flush();
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n == 0) {
      flush();
      if (std::string tail = decoder.finish(); !tail.empty()) emit_output(app, id, type, std::move(tail));
    }
    // A read error ends the monitor; what was pending is dropped.
    break;
  }
  streams->close_one();
}

// Sleeps up to `d`; false when the manager is going away.
bool pause(const Shared& shared, std::chrono::milliseconds d) {
  pollfd p{shared.stop_event, POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(d.count()));
  return !(r > 0 && (p.revents & POLLIN));
}

void exit_monitor(AppHandle& app, std::shared_ptr<Shared> shared, std::string id, std::uint64_t generation,
                  std::shared_ptr<RunStreams> streams) {
  MonitorGuard guard(shared);
  int code = 0;
  for (;;) {
    if (!pause(*shared, std::chrono::duration_cast<std::chrono::milliseconds>(process_detail::kExitPoll))) return;
    std::lock_guard lock(shared->table_mutex);
    auto it = shared->sessions.find(id);
    // Gone (terminated) or replaced by a later run: nothing to report.
    if (it == shared->sessions.end() || it->second.generation != generation) return;
    auto polled = it->second.child.try_wait();
    if (!polled) {
      log::warn("[ProcessManager] polling {} failed: {}", id, polled.error().message);
      shared->sessions.erase(it);
      return;
    }
    if (!*polled) continue;
    code = (*polled)->code ? *(*polled)->code : -1;
    shared->sessions.erase(it);
    break;
  }
  {
    // The pipes normally close with the program: let their last output go out first.
    std::unique_lock lock(streams->mutex);
    const auto deadline = std::chrono::steady_clock::now() + process_detail::kExitAfterOutput;
    while (streams->open > 0 && !shared->stopping.load()) {
      if (streams->cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(20))) ==
              std::cv_status::timeout &&
          std::chrono::steady_clock::now() >= deadline)
        break;
    }
  }
  emit_output(app, id, "exit", fmt::format("Process exited with code: {}\n", code));
}

// Starts one monitor on the runtime; counted before it starts so the destructor waits.
template <class F>
void start_monitor(AppHandle& app, Shared& shared, F body) {
  shared.monitor_started();
  try {
    app.runtime().spawn(std::move(body));
  } catch (...) {
    shared.monitor_ended();
    throw;
  }
}

}  // namespace

ProcessManager::ProcessManager(AppHandle& app) : app_(app), shared_(std::make_shared<Shared>()) {}

ProcessManager::~ProcessManager() {
  shared_->stopping = true;
  const std::uint64_t one = 1;
  (void)!::write(shared_->stop_event, &one, sizeof one);
  {
    std::lock_guard lock(shared_->table_mutex);
    for (auto& [id, session] : shared_->sessions) (void)session.child.kill_and_wait();
    shared_->sessions.clear();
  }
  std::unique_lock lock(shared_->monitors_mutex);
  shared_->monitors_cv.wait(lock, [&] { return shared_->monitors == 0; });
}

Result<void> ProcessManager::spawn_process(const std::string& session_id, const std::string& program,
                                           const std::vector<std::string>& args) {
  subprocess::Options options;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  auto child = subprocess::spawn(options);
  if (!child) return fail(fmt::format("Failed to spawn process: {}", child.error().message));
  auto out = child->take_stdout();
  if (!out) return fail("Failed to get stdout");
  auto err = child->take_stderr();
  if (!err) return fail("Failed to get stderr");
  auto in = child->take_stdin();

  auto streams = std::make_shared<RunStreams>();
  std::uint64_t generation;
  {
    std::lock_guard lock(shared_->table_mutex);
    generation = shared_->next_generation++;
    auto it = shared_->sessions.find(session_id);
    if (it != shared_->sessions.end()) {
      // The replaced run is no longer reachable: it must not run on unseen.
      if (auto killed = it->second.child.kill_and_wait(); !killed)
        log::warn("[ProcessManager] could not end the replaced run of {}: {}", session_id, killed.error().message);
      shared_->sessions.erase(it);
    }
    shared_->sessions.emplace(session_id, Session{generation, std::move(*child), std::move(in), streams});
  }

  auto shared = shared_;
  AppHandle& app = app_;
  start_monitor(app, *shared, [&app, shared, session_id, fd = std::make_shared<subprocess::UniqueFd>(std::move(out)),
                               streams]() mutable {
    output_monitor(app, shared, session_id, std::move(*fd), "stdout", streams);
  });
  start_monitor(app, *shared, [&app, shared, session_id, fd = std::make_shared<subprocess::UniqueFd>(std::move(err)),
                               streams]() mutable {
    output_monitor(app, shared, session_id, std::move(*fd), "stderr", streams);
  });
  start_monitor(app, *shared, [&app, shared, session_id, generation, streams] {
    exit_monitor(app, shared, session_id, generation, streams);
  });
  return {};
}

Result<void> ProcessManager::write_to_process(std::string_view session_id, std::string_view text) {
  const std::string id(session_id);
  subprocess::UniqueFd fd;
  std::uint64_t generation;
  {
    std::lock_guard lock(shared_->table_mutex);
    auto it = shared_->sessions.find(id);
    if (it == shared_->sessions.end()) return fail(fmt::format("Process session not found: {}", id));
    fd = std::move(it->second.stdin_fd);
    generation = it->second.generation;
  }
  if (!fd) return fail("Process stdin not available");

  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd.get(), POLLOUT, 0};
      (void)::poll(&p, 1, -1);
      continue;
    }
    // The handle is dropped here: the program reads end of input from now on.
    if (n == 0) return fail("Failed to write to stdin: failed to write whole buffer");
    return fail(fmt::format("Failed to write to stdin: {}", os_error_text(errno)));
  }

  std::lock_guard lock(shared_->table_mutex);
  auto it = shared_->sessions.find(id);
  // Put back only into the same run; a session that ended or was replaced gets nothing.
  if (it != shared_->sessions.end() && it->second.generation == generation) it->second.stdin_fd = std::move(fd);
  return {};
}

Result<void> ProcessManager::terminate_process(std::string_view session_id) {
  const std::string id(session_id);
  std::lock_guard lock(shared_->table_mutex);
  auto it = shared_->sessions.find(id);
  if (it == shared_->sessions.end()) return fail(fmt::format("Process session not found: {}", id));
  Session session = std::move(it->second);
  shared_->sessions.erase(it);
  if (auto killed = session.child.kill_and_wait(); !killed)
    return fail(fmt::format("Failed to kill process: {}", killed.error().message));
  return {};
}

std::vector<std::string> ProcessManager::session_ids() const {
  std::lock_guard lock(shared_->table_mutex);
  std::vector<std::string> ids;
  for (const auto& [id, _] : shared_->sessions) ids.push_back(id);
  return ids;
}

}  // namespace tamsket
