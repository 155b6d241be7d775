#include "support/subprocess.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/descendants.hpp"

extern char** environ;

namespace tamsket::subprocess {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

ExitStatus decode_status(int raw) {
  ExitStatus s;
  if (WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  return s;
}

// A leader about to be collected: its group leaves the guardians' care and its cgroup the
// table, while its pid is still its own.
void leave_care(pid_t pid) {
  descendants::forget_group(pid);
  descendants::release_run(pid);
}

// Children whose handle was dropped while they ran: polled by pid until they exit.
class Reaper {
 public:
  static Reaper& instance() {
    // Never destroyed: the thread may outlive static destruction.
    static Reaper* r = new Reaper();
    return *r;
  }
  // A group leader's group stays in the guardian's care until the leader is collected, and
  // its cgroup with it.
  void adopt(pid_t pid, bool group, std::shared_ptr<descendants::RunCgroup> cgroup) {
    std::lock_guard lock(mutex_);
    pids_.push_back({pid, group, std::move(cgroup)});
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
    cv_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return !pids_.empty(); });
      std::erase_if(pids_, [](const Adopted& a) {
        int raw = 0;
        pid_t r = ::waitpid(a.pid, &raw, WNOHANG);
        const bool done = r == a.pid || (r < 0 && errno == ECHILD);
        if (done && a.group) leave_care(a.pid);
        return done;
      });
      if (!pids_.empty()) cv_.wait_for(lock, std::chrono::milliseconds(100));
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  struct Adopted {
    pid_t pid;
    bool group;
    std::shared_ptr<descendants::RunCgroup> cgroup;
  };
  std::vector<Adopted> pids_;
  bool started_ = false;
};

Result<void> set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return std::unexpected(last_os_error());
  return {};
}

std::vector<std::string> build_env(const Options& o) {
  std::vector<std::string> env;
  if (o.env) {
    env = *o.env;
  } else {
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  }
  auto drop = [&env](std::string_view name) {
    std::erase_if(env, [name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
  };
  for (const auto& name : o.env_remove) drop(name);
  for (const auto& [name, value] : o.env_set) {
    drop(name);
    env.push_back(name + "=" + value);
  }
  return env;
}

// A descriptor that becomes readable when the process exits; -1 where the kernel has none.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct SpawnGuards {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool have_actions = false, have_attr = false;
  ~SpawnGuards() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGPIPE, &sa, nullptr);
  });
}

std::string describe(const ExitStatus& status) {
  if (status.code) return fmt::format("exit status {}", *status.code);
  if (status.signal) {
    const char* name = ::sigabbrev_np(*status.signal);
    return name ? fmt::format("signal {} (SIG{})", *status.signal, name) : fmt::format("signal {}", *status.signal);
  }
  return "unknown status";
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_(std::exchange(other.group_, false)),
      cgroup_(std::move(other.cgroup_)),
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0 && !status_) Reaper::instance().adopt(pid_, group_, std::move(cgroup_));
    pid_ = std::exchange(other.pid_, -1);
    group_ = std::exchange(other.group_, false);
    cgroup_ = std::move(other.cgroup_);
    status_ = std::exchange(other.status_, std::nullopt);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
  }
  return *this;
}

Child::~Child() {
  // Close our pipe ends first so a child blocked on them sees EOF/EPIPE.
  stdin_.reset();
  stdout_.reset();
  stderr_.reset();
  if (pid_ <= 0 || status_) return;
  if (group_) {
    // Collected here only once its group has left the guardian's care.
    auto exited = peek();
    if (exited && !*exited) {
      Reaper::instance().adopt(pid_, true, std::move(cgroup_));
      return;
    }
    leave_care(pid_);
  }
  int raw = 0;
  pid_t r = ::waitpid(pid_, &raw, WNOHANG);
  if (r == 0) Reaper::instance().adopt(pid_, group_, std::move(cgroup_));
}

Result<std::optional<ExitStatus>> Child::try_wait() {
  if (status_) return status_;
  if (group_) {
    auto exited = peek();
    if (!exited) return std::unexpected(exited.error());
    if (!*exited) return std::optional<ExitStatus>{};
    leave_care(pid_);
  }
  int raw = 0;
  pid_t r;
  do r = ::waitpid(pid_, &raw, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(last_os_error());
  if (r == 0) return std::optional<ExitStatus>{};
  status_ = decode_status(raw);
  return status_;
}

Result<ExitStatus> Child::wait() {
  if (status_) return *status_;
  if (group_) {
    // The leader's group leaves the guardian's care before the leader is collected, while
    // its id is still the leader's own.
    if (auto exited = wait_exit(); !exited) return std::unexpected(exited.error());
    leave_care(pid_);
  }
  int raw = 0;
  pid_t r;
  do r = ::waitpid(pid_, &raw, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(last_os_error());
  status_ = decode_status(raw);
  return *status_;
}

namespace {

Result<std::optional<ExitStatus>> peek_status(pid_t pid, bool block) {
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(last_os_error());
    if (info.si_pid != pid) return std::optional<ExitStatus>{};
    ExitStatus s;
    if (info.si_code == CLD_EXITED) s.code = info.si_status;
    else s.signal = info.si_status;
    return std::optional<ExitStatus>{s};
  }
}

}  // namespace

Result<std::optional<ExitStatus>> Child::peek() {
  if (status_) return status_;
  return peek_status(pid_, false);
}

Result<ExitStatus> Child::wait_exit() {
  if (status_) return *status_;
  auto s = peek_status(pid_, true);
  if (!s) return std::unexpected(s.error());
  if (!*s) return fail("the child did not exit");
  return **s;
}

Result<void> Child::signal(int signo) {
  if (status_) return {};
  // An exited but uncollected child is a zombie: kill() still succeeds on it.
  if (::kill(pid_, signo) < 0) return std::unexpected(last_os_error());
  return {};
}

Result<ExitStatus> Child::kill_and_wait() {
  if (status_) return *status_;
  if (auto s = signal(SIGKILL); !s) return std::unexpected(s.error());
  return wait();
}

void Child::kill_group() {
  if (status_ || pid_ <= 0) return;
  if (cgroup_) cgroup_->kill();
  else if (group_) descendants::end_group(pid_);
  else ::kill(pid_, SIGKILL);
}

Result<ExitStatus> Child::kill_group_and_wait() {
  if (!group_) return kill_and_wait();
  if (status_) return *status_;
  // The leader, even as a zombie, keeps the group alive until it is collected below.
  kill_group();
  return wait();
}

bool GroupSet::add(pid_t group) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    descendants::end_group(group);
    return false;
  }
  groups_.push_back(group);
  return true;
}

void GroupSet::remove(pid_t group) {
  std::lock_guard lock(mutex_);
  std::erase(groups_, group);
}

void GroupSet::close_and_kill() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (pid_t g : groups_) descendants::end_group(g);
}

bool GroupSet::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t GroupSet::size() const {
  std::lock_guard lock(mutex_);
  return groups_.size();
}

namespace {

// What the child of `clone_into` does between the clone and the exec.
struct Plan {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* cwd = nullptr;
  int fds[3] = {-1, -1, -1};  // the child's end of a pipe, at 3 or above
  bool null[3] = {false, false, false};
  int cgroup = -1;  // the folder of the cgroup the child moves into
  int report = -1;  // the write end of the pipe that carries a failed step's errno
  sigset_t mask;    // the parent's signal mask, given back to the program
};

constexpr unsigned kCloseRangeCloexec = 1u << 2;

// The child, sharing the parent's memory until it execs (as posix_spawn's does): system
// calls only, nothing written but its own stack.
int start_child(void* arg) {
  const Plan& plan = *static_cast<const Plan*>(arg);
  int failed = 0;
  // Into the run's cgroup before anything of the program runs, so nothing it starts is
  // ever outside it.
  if (plan.cgroup >= 0) {
    const int procs = ::openat(plan.cgroup, "cgroup.procs", O_WRONLY | O_CLOEXEC);
    if (procs < 0 || ::write(procs, "0", 1) != 1) {
      // Told apart from a failed exec: the parent starts the program another way.
      const int refused = -(errno ? errno : EPERM);
      (void)!::write(plan.report, &refused, sizeof refused);
      ::_exit(127);
    }
    ::close(procs);
  }
  if (!failed && ::setsid() < 0) failed = errno;
  // The parent's handlers are the parent's: defaults for the program, and SIGPIPE, which
  // the app ignores, too.
  for (int sig = 1; sig < NSIG && !failed; ++sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if (sig == SIGPIPE || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)) {
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      (void)::sigaction(sig, &dfl, nullptr);
    }
  }
  for (int i = 0; i < 3 && !failed; ++i) {
    int from = plan.fds[i];
    if (plan.null[i]) from = ::open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
    if (from < 0 && plan.null[i]) failed = errno;
    else if (from >= 0 && ::dup2(from, i) < 0) failed = errno;
    if (plan.null[i] && from > 2) ::close(from);
  }
  if (!failed && plan.cwd && ::chdir(plan.cwd) != 0) failed = errno;
  if (!failed) {
    // The child holds its three streams and nothing else of ours, close-on-exec or not.
    if (::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) != 0) {
      if (plan.report > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(plan.report) - 1, 0);
      ::syscall(SYS_close_range, static_cast<unsigned>(plan.report) + 1, ~0u, 0);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.path, plan.argv, plan.envp);
    failed = errno;
  }
  (void)!::write(plan.report, &failed, sizeof failed);
  ::_exit(127);
}

#if defined(__x86_64__)
struct CloneArgs {
  std::uint64_t flags, pidfd, child_tid, parent_tid, exit_signal, stack, stack_size, tls, set_tid, set_tid_size,
      cgroup;
};
constexpr std::uint64_t kCloneIntoCgroup = 0x200000000ULL;

// clone3 with the child on a stack of its own, running `fn(arg)` and exiting with its
// answer, as the C library's clone() does for the older call (which cannot name a
// cgroup). The pid in the parent, or -errno.
long clone3_running(CloneArgs* args, int (*fn)(void*), void* arg) {
  long ret;
  asm volatile(
      "syscall\n\t"
      "test %%rax, %%rax\n\t"
      "jnz 1f\n\t"
      // The child, on its own stack (16-byte aligned at its top).
      "xor %%ebp, %%ebp\n\t"
      "mov %[arg], %%rdi\n\t"
      "call *%[fn]\n\t"
      "mov %%eax, %%edi\n\t"
      "mov $60, %%eax\n\t"  // exit
      "syscall\n\t"
      "hlt\n\t"
      "1:\n\t"
      : "=a"(ret)
      : "a"(static_cast<long>(SYS_clone3)), "D"(args), "S"(sizeof(CloneArgs)), [fn] "r"(fn), [arg] "r"(arg)
      : "rcx", "r11", "memory");
  return ret;
}
#endif

// Starts the program in a session of its own, in the cgroup `cgroup` names before it runs
// anything: born there where the kernel can (no move, which waits for the whole system's
// readers), else it moves itself in first. The pid, or -1 with errno set.
pid_t clone_into(int cgroup, Plan& plan) {
  // No signal may reach the child while it still shares the parent's memory and handlers.
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &plan.mask);
  constexpr std::size_t kStack = 64 * 1024;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  pid_t pid = -1;
  int saved = ENOMEM;
  if (stack != MAP_FAILED) {
    // The parent waits until the program runs (or failed to): the pipe then says how.
    bool done = false;
#if defined(__x86_64__)
    CloneArgs args{};
    args.flags = CLONE_VM | CLONE_VFORK | kCloneIntoCgroup;
    args.exit_signal = SIGCHLD;
    args.stack = reinterpret_cast<std::uint64_t>(stack);
    args.stack_size = kStack;
    args.cgroup = static_cast<std::uint64_t>(cgroup);
    plan.cgroup = -1;
    const long r = clone3_running(&args, start_child, &plan);
    if (r > 0) {
      pid = static_cast<pid_t>(r);
      done = true;
    } else if (r != -ENOSYS && r != -E2BIG && r != -EINVAL) {
      saved = static_cast<int>(-r);
      done = true;
    }
#endif
    if (!done) {
      plan.cgroup = cgroup;
      pid = ::clone(start_child, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
      saved = errno;
    }
    ::munmap(stack, kStack);
  }
  ::pthread_sigmask(SIG_SETMASK, &plan.mask, nullptr);
  errno = saved;
  return pid;
}

// A bare name found as posix_spawnp finds it: in the app's PATH.
Result<std::string> find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/bin:/usr/bin";
  int last = ENOENT;
  for (;;) {
    const auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(full.c_str(), X_OK) == 0) return full;
      last = EACCES;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::unexpected(os_error(last));
}

}  // namespace

Result<Child> spawn(const Options& options) {
  ignore_sigpipe();
  if (options.argv.empty() || options.argv[0].empty()) return fail("No program given");

  Child child;
  UniqueFd child_ends[3];
  const Stdio modes[3] = {options.stdin_mode, options.stdout_mode, options.stderr_mode};
  UniqueFd* parent_ends[3] = {&child.stdin_, &child.stdout_, &child.stderr_};

  SpawnGuards g;
  if (int e = posix_spawn_file_actions_init(&g.actions)) return std::unexpected(os_error(e));
  g.have_actions = true;
  if (int e = posix_spawnattr_init(&g.attr)) return std::unexpected(os_error(e));
  g.have_attr = true;

  Plan plan;
  for (int i = 0; i < 3; ++i) {
    int e = 0;
    if (modes[i] == Stdio::Pipe) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) < 0) return std::unexpected(last_os_error());
      // fds[0] reads, fds[1] writes; the child gets the end matching its stream.
      UniqueFd r(fds[0]), w(fds[1]);
      if (i == 0) {
        child_ends[i] = std::move(r);
        *parent_ends[i] = std::move(w);
      } else {
        child_ends[i] = std::move(w);
        *parent_ends[i] = std::move(r);
      }
      // Above the three streams, so that no dup2 in the child overwrites another's end (an
      // app started with a stream closed gets its pipes there).
      if (child_ends[i].get() < 3) {
        const int moved = ::fcntl(child_ends[i].get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return std::unexpected(last_os_error());
        child_ends[i].reset(moved);
      }
      plan.fds[i] = child_ends[i].get();
      // dup2 onto 0..2 clears close-on-exec for the child's copy only.
      e = posix_spawn_file_actions_adddup2(&g.actions, child_ends[i].get(), i);
    } else if (modes[i] == Stdio::Null) {
      plan.null[i] = true;
      e = posix_spawn_file_actions_addopen(&g.actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (e) return std::unexpected(os_error(e));
  }
  if (int e = posix_spawn_file_actions_addclosefrom_np(&g.actions, 3)) return std::unexpected(os_error(e));
  if (!options.cwd.empty()) {
    if (int e = posix_spawn_file_actions_addchdir_np(&g.actions, options.cwd.c_str())) {
      return std::unexpected(os_error(e));
    }
    plan.cwd = options.cwd.c_str();
  }

  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&g.attr, &none);
  posix_spawnattr_setsigdefault(&g.attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  const bool own_session = options.new_process_group || options.users_own;
  if (own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&g.attr, flags);

  std::vector<char*> argv;
  for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto env_strings = build_env(options);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A run is born in its own cgroup, what is started for the user's desktop where the app
  // was started: either way it has no moment in the app's cgroup.
  std::shared_ptr<descendants::RunCgroup> cgroup;
  int into = -1;
  if (options.users_own) {
    into = descendants::handed_over_cgroup_fd();
  } else if (options.new_process_group) {
    cgroup = descendants::RunCgroup::make();
    if (cgroup) into = cgroup->fd();
  }
  pid_t pid = -1;
  bool cloned = false;
  if (into >= 0) {
    auto program = find_program(options.argv[0]);
    if (!program) return std::unexpected(program.error());
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
    UniqueFd report_read(report[0]), report_write(report[1]);
    plan.path = program->c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.report = report_write.get();
    pid = clone_into(into, plan);
    if (pid < 0) return std::unexpected(last_os_error());
    report_write.reset();
    int child_errno = 0;
    ssize_t got;
    do got = ::read(report_read.get(), &child_errno, sizeof child_errno);
    while (got < 0 && errno == EINTR);
    cloned = got != static_cast<ssize_t>(sizeof child_errno);
    if (!cloned) {
      int raw;
      while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      if (child_errno >= 0) return std::unexpected(os_error(child_errno));
      // The cgroup refused it: started as without one, below.
      cgroup.reset();
      pid = -1;
    }
  }
  if (!cloned) {
    const bool search = options.argv[0].find('/') == std::string::npos;
    int e = search ? ::posix_spawnp(&pid, argv[0], &g.actions, &g.attr, argv.data(), envp.data())
                   : ::posix_spawn(&pid, argv[0], &g.actions, &g.attr, argv.data(), envp.data());
    if (e) return std::unexpected(os_error(e));
  }
  child.pid_ = pid;
  child.group_ = options.new_process_group;
  // Killed whole by the guardian should the app end before the group is collected.
  if (child.group_) {
    descendants::watch_group(pid);
    descendants::hold_run(pid, cgroup);
    child.cgroup_ = std::move(cgroup);
  }
  if (options.users_own) descendants::hand_over(pid);
  return child;
}

Result<Output> run(const Options& options, std::string_view input, const RunLimits& limits) {
  Options opts = options;
  if (limits.groups) opts.new_process_group = true;
  auto spawned = spawn(opts);
  if (!spawned) return std::unexpected(spawned.error());
  Child& child = *spawned;
  Output out;
  out.time_limit = limits.timeout.value_or(std::chrono::milliseconds(0));

  // While registered, the group may be killed by the set's owner at any moment; it leaves
  // the set before its leader is collected.
  GroupSet* const groups = limits.groups;
  GroupSet* const stop = groups ? limits.stop : nullptr;
  if (groups) groups->add(child.pid());
  if (stop) stop->add(child.pid());
  const auto collect = [&, groups, stop](bool kill) -> Result<ExitStatus> {
    if (groups) {
      // The leader is still uncollected here, so the group id is still its own; whatever
      // it left running in its group ends with the run.
      child.kill_group();
      groups->remove(child.pid());
      if (stop) stop->remove(child.pid());
      return child.wait();
    }
    return kill ? child.kill_and_wait() : child.wait();
  };
  // Becomes readable when the leader exits: what it left running in its group is ended
  // then, so a leftover process holding the pipes cannot keep the run open; and the exit is
  // waited for through it, not by looking again and again.
  UniqueFd exited(open_pidfd(child.pid()));
  const bool watched = static_cast<bool>(exited);
  bool leader_gone = false;

  UniqueFd in = child.take_stdin();
  UniqueFd outs[2] = {child.take_stdout(), child.take_stderr()};
  std::string* sinks[2] = {&out.out, &out.err};
  bool* truncated[2] = {&out.out_truncated, &out.err_truncated};

  std::size_t written = 0;
  if (in && input.empty()) in.reset();
  if (in) {
    if (auto nb = set_nonblocking(in.get()); !nb) {
      (void)collect(true);
      return std::unexpected(nb.error());
    }
  }

  const bool bounded = limits.timeout.has_value();
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout.value_or(std::chrono::milliseconds(0));
  char buf[64 * 1024];
  while (in || outs[0] || outs[1]) {
    pollfd fds[4];
    int n = 0;
    int which[4];
    if (in) {
      fds[n] = {in.get(), POLLOUT, 0};
      which[n++] = -1;
    }
    for (int i = 0; i < 2; ++i)
      if (outs[i]) {
        fds[n] = {outs[i].get(), POLLIN, 0};
        which[n++] = i;
      }
    if (exited) {
      fds[n] = {exited.get(), POLLIN, 0};
      which[n++] = -2;
    }
    int wait_ms = -1;
    if (bounded) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
      if (left.count() <= 0) {
        // A program that ended in time answers as it ended, whatever it left holding its
        // pipes (ended with the run below).
        out.timed_out = !leader_gone;
        break;
      }
    }
    int r = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      Error err = last_os_error();
      (void)collect(true);
      return std::unexpected(err);
    }
    for (int k = 0; k < n; ++k) {
      if (!fds[k].revents) continue;
      if (which[k] == -2) {
        // The leader exited; its output stays readable in the pipes.
        if (child.leads_group()) child.kill_group();
        leader_gone = true;
        exited.reset();
      } else if (which[k] < 0) {
        if (fds[k].revents & (POLLERR | POLLHUP)) {
          in.reset();  // the child closed its input: the rest is simply not delivered
          continue;
        }
        ssize_t w = ::write(in.get(), input.data() + written, input.size() - written);
        if (w < 0) {
          if (errno == EAGAIN || errno == EINTR) continue;
          in.reset();  // EPIPE and the like: the child stopped reading
          continue;
        }
        written += static_cast<std::size_t>(w);
        if (written == input.size()) in.reset();
      } else {
        const int i = which[k];
        ssize_t got = ::read(outs[i].get(), buf, sizeof buf);
        if (got < 0) {
          if (errno == EAGAIN || errno == EINTR) continue;
          outs[i].reset();
          continue;
        }
        if (got == 0) {
          outs[i].reset();
          continue;
        }
        std::string& sink = *sinks[i];
        const std::size_t room = limits.max_output > sink.size() ? limits.max_output - sink.size() : 0;
        const std::size_t keep = std::min(room, static_cast<std::size_t>(got));
        sink.append(buf, keep);
        if (keep < static_cast<std::size_t>(got)) *truncated[i] = true;
      }
    }
  }
  in.reset();
  outs[0].reset();
  outs[1].reset();

  // The outputs can close before the child ends; the time bound still holds for the exit.
  // The child is only looked at here, not collected, so that its group stays its own.
  while (bounded && !out.timed_out && !leader_gone && exited) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      out.timed_out = true;
      break;
    }
    pollfd p{exited.get(), POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)) + 1);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) leader_gone = true;
  }
  // Without a process descriptor (an old kernel), looked at again every few milliseconds.
  while (bounded && !out.timed_out && !watched) {
    auto done = child.peek();
    if (!done) {
      (void)collect(true);
      return std::unexpected(done.error());
    }
    if (*done) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      out.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!out.timed_out && groups) {
    if (auto done = child.wait_exit(); !done) {
      (void)collect(true);
      return std::unexpected(done.error());
    }
  }
  auto status = collect(out.timed_out);
  if (!status) return std::unexpected(status.error());
  out.status = *status;
  return out;
}

}  // namespace tamsket::subprocess
