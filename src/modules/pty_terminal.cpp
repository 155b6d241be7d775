#include "modules/pty_terminal.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/crypto.hpp"
#include "support/descendants.hpp"
#include "support/log.hpp"
#include "support/text.hpp"
#include "types/terminal.hpp"

extern char** environ;

namespace tamsket {
namespace pty_detail {

// What a session's entry, its writers and its reader share.
struct Channel {
  std::string id;
  int master = -1;
  // Signalled once and never drained: the session was terminated, its shell ended or the
  // manager is going away. Everyone blocked in poll() wakes and looks at the flags.
  int closed_event = -1;
  int pidfd = -1;
  pid_t pid = -1;
  // The terminal's own cgroup, where the app has one: the shell and all it starts.
  std::shared_ptr<descendants::RunCgroup> cgroup;

  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t next_ticket = 0;
  std::uint64_t serving = 0;
  bool terminated = false;
  bool ended = false;
  bool shutdown = false;
  std::chrono::steady_clock::time_point terminated_at;
  bool reader_done = false;
  // Set, under the mutex, just before the shell is collected: until then its pid, group
  // and session ids are its own.
  bool collecting = false;

  void signal_closed() {
    const std::uint64_t one = 1;
    (void)!::write(closed_event, &one, sizeof one);
  }

  ~Channel() {
    if (master >= 0) ::close(master);
    if (closed_event >= 0) ::close(closed_event);
    if (pidfd >= 0) ::close(pidfd);
  }
};

struct Leftovers {
  std::mutex mutex;
  std::vector<descendants::ProcessInfo> processes;
  // Those of closed terminals that still hold something.
  std::vector<std::shared_ptr<descendants::RunCgroup>> cgroups;
};

}  // namespace pty_detail

using pty_detail::Channel;
using pty_detail::Leftovers;

namespace {

constexpr unsigned short kRows = 30;
constexpr unsigned short kCols = 120;
constexpr std::size_t kReadBuffer = 8192;
// A line longer than this without a line feed goes out in pieces, so a flood of output
// without line ends cannot grow without bound.
constexpr std::size_t kMaxLine = 64 * 1024;
// On shutdown a hung-up shell gets this long before it is killed.
constexpr auto kShutdownGrace = std::chrono::milliseconds(500);
// A reader whose output does not end (something escaped still holds the terminal) looks
// this often whether the manager is going away.
constexpr int kLookAgainMs = 200;
// The teardown waits this long for the readers, then leaves them.
constexpr auto kJoinBound = std::chrono::seconds(5);

constexpr std::string_view kReady = "\xE2\x9C\x85 Terminal session established and ready for commands.\r\n";
constexpr std::array<std::string_view, 5> kDroppedBanners = {
    "Terminal Ready", "Windows Terminal Ready", "PowerShell Terminal Ready", "Microsoft Windows",
    "(c) Microsoft Corporation"};

bool names_interactive_shell(std::string_view program) {
  return program.find("bash") != std::string_view::npos || program.find("zsh") != std::string_view::npos;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void emit(AppHandle& app, const Channel& ch, std::string data, OutputType type) {
  TerminalOutput out{ch.id, std::move(data), type};
  app.emit("terminal-output", out.to_json());
}

// One session's reader: delivers lines, escalates when a terminated shell will not end,
// reaps the shell and reports its end.
class ReaderLoop {
 public:
  ReaderLoop(AppHandle& app, std::shared_ptr<Channel> ch, std::shared_ptr<Leftovers> leftovers,
             std::chrono::milliseconds grace)
      : app_(app), ch_(std::move(ch)), leftovers_(std::move(leftovers)), grace_(grace) {}

  void run() {
    read_output();
    int status = 0;
    const bool reaped = wait_for_shell(status);
    {
      std::lock_guard lock(ch_->mutex);
      ch_->ended = true;
    }
    ch_->cv.notify_all();
    ch_->signal_closed();
    if (reaped && !shutting_down()) {
      const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      emit(app_, *ch_,
           fmt::format("\r\n\xF0\x9F\x92\xA5 Terminal session closed: {}\r\n",
                       ok ? "Process exited normally" : "Process exited with error"),
           OutputType::Error);
    }
    std::lock_guard lock(ch_->mutex);
    ch_->reader_done = true;
  }

 private:
  bool shutting_down() {
    std::lock_guard lock(ch_->mutex);
    return ch_->shutdown;
  }

  // Looks at the flags after the closed event fired and takes the next step of ending a
  // shell that does not end by itself: hang up, then kill. Returns the poll timeout until
  // the next step (-1: none due).
  int escalate() {
    bool terminated, shutdown;
    std::chrono::steady_clock::time_point since;
    {
      std::lock_guard lock(ch_->mutex);
      terminated = ch_->terminated;
      shutdown = ch_->shutdown;
      since = ch_->terminated_at;
    }
    if (!terminated && !shutdown) return -1;
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point hup_due, kill_due;
    if (shutdown) {
      if (!shutdown_seen_) {
        shutdown_seen_ = true;
        shutdown_at_ = now;
      }
      hup_due = shutdown_at_;
      kill_due = shutdown_at_ + kShutdownGrace;
    } else {
      hup_due = since + grace_;
      kill_due = since + 2 * grace_;
    }
    // The shell is reaped only after this, so its pid cannot have been reused.
    if (stage_ < 1 && now >= hup_due) {
      ::kill(ch_->pid, SIGHUP);
      stage_ = 1;
    }
    if (stage_ < 2 && now >= kill_due) {
      ::kill(ch_->pid, SIGKILL);
      stage_ = 2;
    }
    if (stage_ == 2) return -1;
    const auto due = stage_ == 0 ? hup_due : kill_due;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::clamp<long long>(wait + 1, 1, 60'000));
  }

  void read_output() {
    std::string pending;
    char buf[kReadBuffer];
    int timeout = -1;
    for (;;) {
      if (shutdown_seen_) return;  // nobody reads the output any more
      std::array<pollfd, 2> fds{pollfd{ch_->master, POLLIN, 0}, pollfd{ch_->closed_event, POLLIN, 0}};
      const int r = ::poll(fds.data(), closed_seen_ ? 1 : 2, timeout);
      if (r < 0 && errno != EINTR) return;
      if (!closed_seen_ && (fds[1].revents & POLLIN)) closed_seen_ = true;
      if (closed_seen_) {
        timeout = escalate();
        if (timeout < 0) timeout = kLookAgainMs;
      }
      if (r <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(ch_->master, buf, sizeof buf);
      if (n > 0) {
        pending.append(buf, static_cast<std::size_t>(n));
        deliver_lines(pending);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // End of output: a closed terminal side reads as EIO on Linux.
      if (n == 0 || errno == EIO) {
        if (!pending.empty()) deliver(pending);
      }
      return;
    }
  }

  void deliver_lines(std::string& pending) {
    std::size_t start = 0;
    for (;;) {
      const auto nl = pending.find('\n', start);
      if (nl == std::string::npos) break;
      deliver(std::string_view(pending).substr(start, nl + 1 - start));
      start = nl + 1;
    }
    pending.erase(0, start);
    while (pending.size() > kMaxLine) {
      std::size_t cut = kMaxLine;
      while (cut > 0 && (static_cast<unsigned char>(pending[cut]) & 0xC0) == 0x80) --cut;
      if (cut == 0) cut = kMaxLine;
      deliver(std::string_view(pending).substr(0, cut));
      pending.erase(0, cut);
    }
  }

  void deliver(std::string_view line) {
    std::string text = lossy_utf8(line);
    const std::string_view trimmed = trim_unicode_whitespace(text);
    const bool dropped =
        trimmed.empty() || std::any_of(kDroppedBanners.begin(), kDroppedBanners.end(), [&](std::string_view b) {
          return trimmed.find(b) != std::string_view::npos;
        });
    if (!dropped) emit(app_, *ch_, std::move(text), OutputType::Stdout);
    if (first_line_) {
      first_line_ = false;
      emit(app_, *ch_, std::string(kReady), OutputType::Success);
    }
  }

  // True with the exit status once the shell is reaped; false when the wait failed.
  bool wait_for_shell(int& status) {
    int timeout = closed_seen_ ? escalate() : -1;
    for (;;) {
      // Looked at first, collected after: the shell's group leaves the guardian's care
      // while its id is still the shell's own.
      siginfo_t info{};
      int r = ::waitid(P_PID, static_cast<id_t>(ch_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (r == 0 && info.si_pid == ch_->pid) {
        leave_session();
        do r = ::waitpid(ch_->pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r == ch_->pid) return true;
      }
      if (r < 0) {
        if (errno == EINTR) continue;
        log::warn("[PtyManager] waiting for the shell of {} failed: {}", ch_->id, os_error_text(errno));
        return false;
      }
      std::array<pollfd, 2> fds{};
      nfds_t count = 0;
      if (!closed_seen_) fds[count++] = pollfd{ch_->closed_event, POLLIN, 0};
      if (ch_->pidfd >= 0) fds[count++] = pollfd{ch_->pidfd, POLLIN, 0};
      // Without a process descriptor, look again every 50 ms.
      const int t = ch_->pidfd >= 0 ? timeout : (timeout < 0 ? 50 : std::min(timeout, 50));
      if (::poll(fds.data(), count, t) < 0 && errno != EINTR) ::usleep(50'000);
      if (!closed_seen_ && (fds[0].revents & POLLIN)) closed_seen_ = true;
      if (closed_seen_) timeout = escalate();
    }
  }

  // The shell has ended and is collected next: what is left of its session (a background
  // job) is kept by pid and start time, and the session's id is given up while it is still
  // the shell's own, so a session that takes the number later is never touched.
  void leave_session() {
    std::lock_guard lock(ch_->mutex);
    ch_->collecting = true;
    std::vector<descendants::ProcessInfo> left;
    for (const auto& p : descendants::list_processes())
      if (p.session == ch_->pid && p.pid != ch_->pid && p.state != 'Z' && p.state != 'X') left.push_back(p);
    {
      std::lock_guard l(leftovers_->mutex);
      for (const auto& p : left) {
        descendants::watch_process(p.pid, p.start);
        leftovers_->processes.push_back(p);
      }
      if (ch_->cgroup && ch_->cgroup->populated()) leftovers_->cgroups.push_back(ch_->cgroup);
    }
    descendants::forget_group(ch_->pid);
    descendants::forget_session(ch_->pid);
  }

  AppHandle& app_;
  std::shared_ptr<Channel> ch_;
  std::shared_ptr<Leftovers> leftovers_;
  std::chrono::milliseconds grace_;
  bool first_line_ = true;
  bool closed_seen_ = false;
  bool shutdown_seen_ = false;
  int stage_ = 0;
  std::chrono::steady_clock::time_point shutdown_at_;
};

// In the forked child (async-signal-safe calls only): closes every descriptor above 2
// except `keep`.
void close_descriptors_above_2(int keep) {
  const auto close_range = [](unsigned first, unsigned last) {
    if (first > last) return;
    if (::syscall(SYS_close_range, first, last, 0) == 0) return;
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    const unsigned end = std::min<unsigned>(last, open_max > 0 ? static_cast<unsigned>(open_max) : 65536u);
    for (unsigned fd = first; fd <= end; ++fd) ::close(static_cast<int>(fd));
  };
  if (keep > 2) {
    close_range(3, static_cast<unsigned>(keep) - 1);
    close_range(static_cast<unsigned>(keep) + 1, ~0u);
  } else {
    close_range(3, ~0u);
  }
}

// Writes the line feed and the terminal's end-of-file character, without waiting for room.
void write_end_of_input(int master) {
  std::string bytes = "\n";
  termios tio{};
  if (::tcgetattr(master, &tio) == 0 && tio.c_cc[VEOF] != _POSIX_VDISABLE)
    bytes.push_back(static_cast<char>(tio.c_cc[VEOF]));
  (void)!::write(master, bytes.data(), bytes.size());
}

}  // namespace

PtyManager::PtyManager(AppHandle& app, PtyOptions options)
    : app_(app), options_(std::move(options)), leftovers_(std::make_shared<Leftovers>()) {}

PtyManager::~PtyManager() {
  std::vector<Reader> readers;
  {
    std::lock_guard lock(readers_mutex_);
    readers = std::move(readers_);
  }
  // First what the terminals run: a background job holds its terminal open, and its
  // reader would wait for the end of output for ever. A shell not collected yet keeps its
  // session's id its own while the members are ended.
  // A terminal with a cgroup of its own ends whole at once, its shell with it.
  for (auto& r : readers) {
    std::lock_guard lock(r.channel->mutex);
    if (r.channel->cgroup) {
      r.channel->shutdown = true;
      r.channel->cgroup->kill();
    } else if (!r.channel->collecting) {
      descendants::kill_session_members({r.channel->pid});
    }
  }
  {
    std::lock_guard lock(leftovers_->mutex);
    for (const auto& cgroup : leftovers_->cgroups) cgroup->kill();
    leftovers_->cgroups.clear();
    descendants::end_processes(leftovers_->processes);
    for (const auto& p : leftovers_->processes) descendants::forget_process(p.pid);
    leftovers_->processes.clear();
  }
  for (auto& r : readers) {
    {
      std::lock_guard lock(r.channel->mutex);
      r.channel->shutdown = true;
    }
    r.channel->cv.notify_all();
    r.channel->signal_closed();
  }
  // Bounded: the app always ends.
  const auto until = std::chrono::steady_clock::now() + kJoinBound;
  for (auto& r : readers) {
    for (;;) {
      {
        std::lock_guard lock(r.channel->mutex);
        if (r.channel->reader_done) break;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(r.channel->mutex);
    if (!r.thread.joinable()) continue;
    if (r.channel->reader_done) {
      r.thread.join();
    } else {
      log::warn("[PtyManager] the reader of {} did not end; left behind", r.channel->id);
      r.thread.detach();
    }
  }
}

void PtyManager::join_finished_readers() {
  std::vector<Reader> done;
  {
    std::lock_guard lock(readers_mutex_);
    auto it = std::partition(readers_.begin(), readers_.end(), [](const Reader& r) {
      std::lock_guard l(r.channel->mutex);
      return !r.channel->reader_done;
    });
    std::move(it, readers_.end(), std::back_inserter(done));
    readers_.erase(it, readers_.end());
  }
  for (auto& r : done)
    if (r.thread.joinable()) r.thread.join();
}

Result<std::string> PtyManager::create_session() {
  join_finished_readers();
  std::string id = uuid_v4();

  const ShellCommand& shell = options_.shell;
  const bool interactive = names_interactive_shell(shell.program);
  std::vector<std::string> args{shell.program};
  args.insert(args.end(), shell.args.begin(), shell.args.end());
  if (interactive) args.emplace_back("-i");

  std::vector<std::string> env;
  const auto replaced = [&](std::string_view entry) {
    for (std::string_view name : {"TERM=", "COLORTERM=", "PATH="})
      if (entry.starts_with(name)) return true;
    return interactive && entry.starts_with("PS1=");
  };
  for (char** e = environ; e && *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("COLORTERM=truecolor");
  env.emplace_back("PATH=" + get_enhanced_path());
  if (interactive) env.emplace_back(R"(PS1=\[\033[1;32m\]IDE-Terminal\[\033[0m\] $ )");

  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (ec) return fail(os_error_text(ec.value()));

  Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.get() < 0) return std::unexpected(last_os_error());
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return std::unexpected(last_os_error());
  char slave_name[128];
  if (int e = ::ptsname_r(master.get(), slave_name, sizeof slave_name); e != 0) return fail(os_error_text(e));
  Fd slave(::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) return std::unexpected(last_os_error());
  winsize ws{kRows, kCols, 0, 0};
  if (::ioctl(slave.get(), TIOCSWINSZ, &ws) != 0) return std::unexpected(last_os_error());

  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Born into it, in effect: the shell moves itself in before it runs anything.
  auto cgroup = descendants::RunCgroup::make();
  const int cgroup_fd = cgroup ? cgroup->fd() : -1;
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(last_os_error());
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (cgroup_fd >= 0) {
      if (const int procs = ::openat(cgroup_fd, "cgroup.procs", O_WRONLY | O_CLOEXEC); procs >= 0) {
        (void)!::write(procs, "0", 1);
        ::close(procs);
      }
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int fail_errno = 0;
    if (::setsid() < 0 || ::ioctl(slave.get(), TIOCSCTTY, 0) < 0 || ::dup2(slave.get(), 0) < 0 ||
        ::dup2(slave.get(), 1) < 0 || ::dup2(slave.get(), 2) < 0) {
      fail_errno = errno;
    } else {
      // The shell gets its three streams and nothing else of ours, close-on-exec or not;
      // only the descriptor that reports a failed exec stays until the exec.
      close_descriptors_above_2(err_write.get());
      ::execve(argv[0], argv.data(), envp.data());
      fail_errno = errno;
    }
    (void)!::write(err_write.get(), &fail_errno, sizeof fail_errno);
    ::_exit(127);
  }
  // The shell leads a group and a session of its own: should the app end before the shell
  // is collected, the guardian ends both.
  descendants::watch_group(pid);
  descendants::watch_session(pid);
  // A shell that failed to start, or is given up at once: nothing of it outlives the app.
  const auto collect_failed = [pid] {
    descendants::forget_group(pid);
    descendants::forget_session(pid);
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  slave.reset();
  err_write.reset();
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(err_read.get(), &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    collect_failed();
    return fail(os_error_text(child_errno));
  }

  auto ch = std::make_shared<Channel>();
  ch->id = id;
  ch->pid = pid;
  ch->cgroup = std::move(cgroup);
  ch->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ch->closed_event = ::eventfd(0, EFD_CLOEXEC);
  const int flags = ::fcntl(master.get(), F_GETFL);
  if (ch->closed_event < 0 || flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    const Error e = last_os_error();
    ::kill(pid, SIGKILL);
    collect_failed();
    return std::unexpected(e);
  }
  ch->master = master.release();

  Reader reader{ch, {}};
  try {
    reader.thread = std::thread([&app = app_, ch, leftovers = leftovers_, grace = options_.end_grace] {
      ReaderLoop(app, ch, leftovers, grace).run();
    });
  } catch (const std::system_error& e) {
    ::kill(pid, SIGKILL);
    collect_failed();
    return fail(os_error_text(e.code().value()));
  }
  {
    std::lock_guard lock(readers_mutex_);
    readers_.push_back(std::move(reader));
  }
  {
    std::lock_guard lock(sessions_mutex_);
    sessions_[id] = ch;
  }
  return id;
}

PtyManager::PendingWrite::PendingWrite(std::shared_ptr<Channel> channel, std::uint64_t ticket, std::string data)
    : channel_(std::move(channel)), ticket_(ticket), data_(std::move(data)) {}

Result<PtyManager::PendingWrite> PtyManager::queue_write(std::string_view id, std::string data) {
  std::lock_guard lock(sessions_mutex_);
  auto it = sessions_.find(std::string(id));
  if (it == sessions_.end()) return fail(fmt::format("Session not found: {}", id));
  auto& ch = it->second;
  std::uint64_t ticket;
  {
    std::lock_guard l(ch->mutex);
    ticket = ch->next_ticket++;
  }
  return PendingWrite(ch, ticket, std::move(data));
}

PtyManager::PendingWrite::~PendingWrite() {
  // A queued write that is dropped unwaited still gives up its turn.
  if (channel_ && !done_) {
    data_.clear();
    (void)wait();
  }
}

Result<void> PtyManager::PendingWrite::wait() {
  done_ = true;
  Channel& ch = *channel_;
  {
    std::unique_lock lock(ch.mutex);
    ch.cv.wait(lock, [&] { return ch.serving == ticket_; });
  }
  Result<void> result;
  std::string_view rest = data_;
  while (!rest.empty()) {
    {
      std::lock_guard lock(ch.mutex);
      if (ch.terminated || ch.shutdown) {
        result = fail(fmt::format("Session not found: {}", ch.id));
        break;
      }
      if (ch.ended) {
        result = std::unexpected(os_error(EIO));
        break;
      }
    }
    const ssize_t n = ::write(ch.master, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      result = std::unexpected(last_os_error());
      break;
    }
    // The terminal's input queue is full: wait for room or for the session to close.
    std::array<pollfd, 2> fds{pollfd{ch.master, POLLOUT, 0}, pollfd{ch.closed_event, POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      result = std::unexpected(last_os_error());
      break;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLOUT)) ::usleep(10'000);
  }
  {
    std::lock_guard lock(ch.mutex);
    ++ch.serving;
  }
  ch.cv.notify_all();
  return result;
}

Result<void> PtyManager::write_to_session(std::string_view id, std::string data) {
  auto pending = queue_write(id, std::move(data));
  if (!pending) return std::unexpected(pending.error());
  return pending->wait();
}

void PtyManager::terminate_session(std::string_view id) {
  std::shared_ptr<Channel> ch;
  {
    std::lock_guard lock(sessions_mutex_);
    auto it = sessions_.find(std::string(id));
    if (it == sessions_.end()) return;
    ch = std::move(it->second);
    sessions_.erase(it);
  }
  bool was_ended;
  {
    std::lock_guard lock(ch->mutex);
    ch->terminated = true;
    ch->terminated_at = std::chrono::steady_clock::now();
    was_ended = ch->ended;
  }
  ch->cv.notify_all();
  if (!was_ended) write_end_of_input(ch->master);
  ch->signal_closed();
}

std::vector<std::string> PtyManager::list_sessions() {
  std::lock_guard lock(sessions_mutex_);
  std::vector<std::string> ids;
  ids.reserve(sessions_.size());
  for (const auto& [id, _] : sessions_) ids.push_back(id);
  return ids;
}

}  // namespace tamsket
