#include "modules/process_manager.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <asio/bind_executor.hpp>
#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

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
constexpr auto kQuietFlush = std::chrono::milliseconds(10);
constexpr auto kExitPoll = std::chrono::milliseconds(100);
// After the program ended, its exit is held back this long at most for the output monitors
// to deliver what is left in the pipes (longer only if a process of its own keeps them open).
constexpr auto kExitAfterOutput = std::chrono::seconds(1);
constexpr auto kExitAfterOutputStep = std::chrono::milliseconds(20);

using Strand = asio::strand<asio::io_context::executor_type>;

// One output pipe of a run.
struct Stream {
  Stream(asio::io_context& io, std::string_view t) : pipe(io), quiet(io), type(t) {}
  asio::posix::stream_descriptor pipe;
  asio::steady_timer quiet;
  std::string_view type;
  std::array<char, kReadBuffer> buf{};
  std::string pending;
  Utf8StreamDecoder decoder;
  // Bumped whenever the quiet timer is armed again, so a stale expiry is recognised.
  std::uint64_t quiet_seq = 0;
};

// One started program: its child, its two output monitors and its exit monitor. Monitors are
// handlers on the runtime's I/O context, serialised by the run's strand, so a session costs
// no thread however long it lives.
struct Run {
  Run(asio::io_context& io, std::uint64_t gen, std::string session, subprocess::Child c)
      : strand(asio::make_strand(io)),
        generation(gen),
        id(std::move(session)),
        child(std::move(c)),
        streams{Stream(io, "stdout"), Stream(io, "stderr")},
        exit_timer(io),
        exit_watch(io) {}

  Strand strand;
  const std::uint64_t generation;
  const std::string id;

  // Guarded by the table mutex. The child leads its own process group and stays
  // uncollected until its exit was seen and both pipes closed, so the group id cannot be
  // reused while anything of the run may still be alive.
  subprocess::Child child;
  std::optional<subprocess::ExitStatus> exited;
  int open_streams = 2;

  // Used on the strand only.
  std::array<Stream, 2> streams;
  asio::steady_timer exit_timer;
  // The program's process descriptor: readable once it has exited (without one, an old
  // kernel, the exit is looked for every 100 ms).
  asio::posix::stream_descriptor exit_watch;
  std::chrono::steady_clock::time_point exit_deadline;
  int exit_code = 0;
};

struct Session {
  std::shared_ptr<Run> run;
  // Invalid while a write has taken it, and for good after a failed write.
  subprocess::UniqueFd stdin_fd;
};

struct Shared {
  std::mutex table_mutex;
  std::unordered_map<std::string, Session> sessions;
  // Every run not yet collected: registered ones, and ended or replaced ones whose pipes
  // are still held open by something they started.
  std::map<std::uint64_t, std::shared_ptr<Run>> runs;
  std::uint64_t next_generation = 1;
  std::atomic<bool> stopping{false};
  // Runs being prepared (compiling), by session id.
  std::unordered_multimap<std::string, std::shared_ptr<subprocess::GroupSet>> preparing;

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

  // With the table mutex held: collects a run once nothing of it is left to watch.
  void finish_if_done(Run& run) {
    if (run.open_streams > 0 || !run.exited) return;
    (void)run.child.wait();
    runs.erase(run.generation);
  }
};

}  // namespace process_detail

using process_detail::Run;
using process_detail::Session;
using process_detail::Shared;
using process_detail::Stream;

namespace {

void emit_output(AppHandle& app, const Shared& shared, const std::string& id, std::string_view type,
                 std::string data) {
  if (shared.stopping.load()) return;
  try {
    // ProcessOutput's JSON, written straight: a flood of output goes through here 8 KiB at a time.
    std::string payload;
    payload.reserve(data.size() + data.size() / 16 + id.size() + 64);
    payload += "{\"session_id\":";
    append_json_string(payload, id);
    payload += ",\"output_type\":";
    append_json_string(payload, type);
    payload += ",\"data\":";
    append_json_string(payload, data);
    payload += '}';
    app.emit_json("process-output", std::move(payload));
  } catch (const std::exception& e) {
    log::warn("[ProcessManager] could not emit output of {}: {}", id, e.what());
  }
}

// The monitors of one run. A line goes out with the read that completes it, anything else
// after 10 ms of quiet or once more than 4,096 bytes are pending; a character split between
// reads is held back until it is whole.
class Monitors {
 public:
  static void start(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run) {
    for (int i = 0; i < 3; ++i) shared->monitor_started();
    asio::post(run->strand, [&app, shared, run] {
      read(app, shared, run, 0);
      read(app, shared, run, 1);
      tick(app, shared, run);
    });
  }

  // On the strand: stops every monitor of the run without further events.
  static void cancel(Run& run) {
    std::error_code ec;
    for (auto& s : run.streams) {
      s.quiet.cancel();
      s.pipe.cancel(ec);
    }
    run.exit_timer.cancel();
    run.exit_watch.cancel(ec);
  }

 private:
  static void read(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run, int which) {
    Stream& s = run->streams[which];
    s.pipe.async_read_some(asio::buffer(s.buf),
                           asio::bind_executor(run->strand, [&app, shared, run, which](std::error_code ec, std::size_t n) {
                             on_read(app, shared, run, which, ec, n);
                           }));
    if (!s.pending.empty()) {
      const std::uint64_t seq = ++s.quiet_seq;
      s.quiet.expires_after(process_detail::kQuietFlush);
      s.quiet.async_wait(asio::bind_executor(run->strand, [&app, shared, run, which, seq](std::error_code ec) {
        Stream& st = run->streams[which];
        if (ec || seq != st.quiet_seq || shared->stopping.load()) return;
        flush(app, *shared, *run, st);
      }));
    }
  }

  static void flush(AppHandle& app, const Shared& shared, const Run& run, Stream& s) {
    std::string text = s.decoder.feed(s.pending);
    s.pending.clear();
    if (!text.empty()) emit_output(app, shared, run.id, s.type, std::move(text));
  }

  static void on_read(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run, int which,
                      std::error_code ec, std::size_t n) {
    Stream& s = run->streams[which];
    ++s.quiet_seq;  // whatever the quiet timer had in mind is out of date now
    s.quiet.cancel();
    if (!ec && n > 0) {
      s.pending.append(s.buf.data(), n);
      if (std::memchr(s.buf.data(), '\n', n) || s.pending.size() > process_detail::kFlushAbove)
        flush(app, *shared, *run, s);
      if (!shared->stopping.load()) {
        read(app, shared, run, which);
        return;
      }
    } else if (ec == asio::error::eof && !shared->stopping.load()) {
      flush(app, *shared, *run, s);
      if (std::string tail = s.decoder.finish(); !tail.empty())
        emit_output(app, *shared, run->id, s.type, std::move(tail));
    }
    // End of stream, a read error (what was pending is dropped) or shutdown.
    std::error_code ignored;
    s.pipe.close(ignored);
    {
      std::lock_guard lock(shared->table_mutex);
      --run->open_streams;
      shared->finish_if_done(*run);
    }
    shared->monitor_ended();
  }

  static void tick(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run) {
    if (run->exit_watch.is_open()) {
      run->exit_watch.async_wait(asio::posix::stream_descriptor::wait_read,
                                 asio::bind_executor(run->strand, [&app, shared, run](std::error_code ec) {
                                   if (ec || shared->stopping.load()) return shared->monitor_ended();
                                   check_exit(app, shared, run);
                                 }));
      return;
    }
    run->exit_timer.expires_after(process_detail::kExitPoll);
    run->exit_timer.async_wait(asio::bind_executor(run->strand, [&app, shared, run](std::error_code ec) {
      if (ec || shared->stopping.load()) return shared->monitor_ended();
      check_exit(app, shared, run);
    }));
  }

  static void check_exit(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run) {
    {
      std::lock_guard lock(shared->table_mutex);
      auto it = shared->sessions.find(run->id);
      // Gone (terminated) or replaced by a later run: nothing to report.
      if (it == shared->sessions.end() || it->second.run != run) return shared->monitor_ended();
      auto polled = run->child.peek();
      if (!polled) {
        log::warn("[ProcessManager] polling {} failed: {}", run->id, polled.error().message);
        shared->sessions.erase(it);
        return shared->monitor_ended();
      }
      if (!*polled) return tick(app, shared, run);
      run->exited = *polled;
      run->exit_code = (*polled)->code ? *(*polled)->code : -1;
      shared->sessions.erase(it);
      shared->finish_if_done(*run);
    }
    run->exit_deadline = std::chrono::steady_clock::now() + process_detail::kExitAfterOutput;
    report_exit(app, shared, run);
  }

  // The pipes normally close with the program: its last output goes out before the exit.
  static void report_exit(AppHandle& app, std::shared_ptr<Shared> shared, std::shared_ptr<Run> run) {
    bool open;
    {
      std::lock_guard lock(shared->table_mutex);
      open = run->open_streams > 0;
    }
    if (open && std::chrono::steady_clock::now() < run->exit_deadline) {
      run->exit_timer.expires_after(process_detail::kExitAfterOutputStep);
      run->exit_timer.async_wait(asio::bind_executor(run->strand, [&app, shared, run](std::error_code ec) {
        if (ec || shared->stopping.load()) return shared->monitor_ended();
        report_exit(app, shared, run);
      }));
      return;
    }
    emit_output(app, *shared, run->id, "exit", fmt::format("Process exited with code: {}\n", run->exit_code));
    shared->monitor_ended();
  }
};

// With the table mutex held: the run is no longer reachable, so it and what it started end.
void end_run(Shared& shared, Run& run, const std::string& id) {
  if (!run.exited) {
    run.child.kill_group();
    auto status = run.child.wait_exit();
    if (!status) {
      log::warn("[ProcessManager] could not end the replaced run of {}: {}", id, status.error().message);
      return;
    }
    run.exited = *status;
  }
  shared.finish_if_done(run);
}

}  // namespace

ProcessManager::ProcessManager(AppHandle& app) : app_(app), shared_(std::make_shared<Shared>()) {}

ProcessManager::~ProcessManager() {
  shared_->stopping = true;
  std::vector<std::shared_ptr<Run>> runs;
  {
    std::lock_guard lock(shared_->table_mutex);
    // Whole groups: nothing a session program started outlives the app. Every leader here
    // is still uncollected, so each group id is still the run's own.
    for (auto& [gen, run] : shared_->runs) run->child.kill_group();
    for (auto& [gen, run] : shared_->runs) {
      (void)run->child.wait();
      runs.push_back(run);
    }
    shared_->sessions.clear();
    shared_->runs.clear();
    for (auto& [id, set] : shared_->preparing) set->close_and_kill();
    shared_->preparing.clear();
  }
  for (auto& run : runs) asio::post(run->strand, [run] { Monitors::cancel(*run); });
  std::unique_lock lock(shared_->monitors_mutex);
  shared_->monitors_cv.wait(lock, [&] { return shared_->monitors == 0; });
}

Result<void> ProcessManager::spawn_process(const std::string& session_id, const std::string& program,
                                           const std::vector<std::string>& args) {
  subprocess::Options options;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.new_process_group = true;
  auto child = subprocess::spawn(options);
  if (!child) return fail(fmt::format("Failed to spawn process: {}", child.error().message));
  auto out = child->take_stdout();
  if (!out) return fail("Failed to get stdout");
  auto err = child->take_stderr();
  if (!err) return fail("Failed to get stderr");
  auto in = child->take_stdin();

  asio::io_context& io = app_.runtime().io();
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(shared_->table_mutex);
    if (shared_->stopping.load()) {
      (void)child->kill_group_and_wait();
      return fail("Failed to spawn process: the application is closing");
    }
    run = std::make_shared<Run>(io, shared_->next_generation++, session_id, std::move(*child));
    run->streams[0].pipe.assign(out.release());
    run->streams[1].pipe.assign(err.release());
    if (const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, run->child.pid(), 0)); exit_fd >= 0)
      run->exit_watch.assign(exit_fd);
    auto it = shared_->sessions.find(session_id);
    if (it != shared_->sessions.end()) {
      // The replaced run is no longer reachable: it must not run on unseen.
      auto replaced = std::move(it->second.run);
      shared_->sessions.erase(it);
      end_run(*shared_, *replaced, session_id);
    }
    shared_->runs.emplace(run->generation, run);
    shared_->sessions.emplace(session_id, Session{run, std::move(in)});
  }
  Monitors::start(app_, shared_, run);
  return {};
}

Result<void> ProcessManager::write_to_process(std::string_view session_id, std::string_view text) {
  const std::string id(session_id);
  subprocess::UniqueFd fd;
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(shared_->table_mutex);
    auto it = shared_->sessions.find(id);
    if (it == shared_->sessions.end()) return fail(fmt::format("Process session not found: {}", id));
    fd = std::move(it->second.stdin_fd);
    run = it->second.run;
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
  if (it != shared_->sessions.end() && it->second.run == run) it->second.stdin_fd = std::move(fd);
  return {};
}

Result<void> ProcessManager::terminate_process(std::string_view session_id) {
  const std::string id(session_id);
  std::lock_guard lock(shared_->table_mutex);
  // A run still compiling for this session ends there and never starts.
  const auto [first, last] = shared_->preparing.equal_range(id);
  const bool was_preparing = first != last;
  for (auto p = first; p != last; ++p) p->second->close_and_kill();
  shared_->preparing.erase(first, last);
  auto it = shared_->sessions.find(id);
  if (it == shared_->sessions.end()) {
    if (was_preparing) return {};
    return fail(fmt::format("Process session not found: {}", id));
  }
  Session session = std::move(it->second);
  shared_->sessions.erase(it);
  Run& run = *session.run;
  if (!run.exited) {
    // The whole group, with what its members started elsewhere: a child left serving a
    // port would keep the next run from binding it.
    run.child.kill_group();
    auto status = run.child.wait_exit();
    if (!status) return fail(fmt::format("Failed to kill process: {}", status.error().message));
    run.exited = *status;
  }
  shared_->finish_if_done(run);
  return {};
}

std::shared_ptr<subprocess::GroupSet> ProcessManager::prepare(const std::string& session_id) {
  auto set = std::make_shared<subprocess::GroupSet>();
  std::lock_guard lock(shared_->table_mutex);
  if (shared_->stopping.load()) set->close_and_kill();
  shared_->preparing.emplace(session_id, set);
  return set;
}

void ProcessManager::prepared(const std::string& session_id, const std::shared_ptr<subprocess::GroupSet>& set) {
  std::lock_guard lock(shared_->table_mutex);
  for (auto [p, last] = shared_->preparing.equal_range(session_id); p != last; ++p) {
    if (p->second == set) {
      shared_->preparing.erase(p);
      return;
    }
  }
}

std::vector<std::string> ProcessManager::session_ids() const {
  std::lock_guard lock(shared_->table_mutex);
  std::vector<std::string> ids;
  for (const auto& [id, _] : shared_->sessions) ids.push_back(id);
  return ids;
}

}  // namespace tamsket
