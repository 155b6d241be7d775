#include "support/descendants.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/log.hpp"

namespace tamsket::descendants {
namespace {

enum Op : std::int32_t { kWatchGroup = 1, kForgetGroup, kWatchSession, kForgetSession };

// One registration; a pipe write of this size is atomic, so threads need no lock to send.
struct Record {
  std::int32_t op;
  std::int32_t id;
};

std::atomic<int> g_pipe{-1};
std::atomic<pid_t> g_guardian{-1};
std::atomic<bool> g_in_charge{false};

std::mutex g_handed_mutex;
std::set<pid_t> g_handed_over;
std::vector<std::string> g_spared_prefixes;

// Orphans that end are looked for this often.
constexpr auto kReapEvery = std::chrono::seconds(3);

void send(Op op, pid_t id) {
  const int fd = g_pipe.load();
  if (fd < 0 || id <= 0) return;
  const Record r{op, static_cast<std::int32_t>(id)};
  ssize_t n;
  do n = ::write(fd, &r, sizeof r);
  while (n < 0 && errno == EINTR);
  // A guardian that is gone (EPIPE) changes nothing for the app itself.
}

std::optional<ProcessInfo> read_stat(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  ssize_t n;
  do n = ::read(fd, buf, sizeof buf - 1);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  buf[n] = '\0';
  // "pid (comm) state ppid pgrp session ...": comm may hold anything, so from its last ')'.
  const char* open = std::strchr(buf, '(');
  const char* close = std::strrchr(buf, ')');
  ProcessInfo p;
  p.pid = pid;
  if (open && close && close > open) p.name.assign(open + 1, close);
  int ppid, group, session;
  if (!close || std::sscanf(close + 1, " %c %d %d %d", &p.state, &ppid, &group, &session) != 4) return std::nullopt;
  p.ppid = ppid;
  p.group = group;
  p.session = session;
  return p;
}

bool dead(const ProcessInfo& p) { return p.state == 'Z' || p.state == 'X'; }

// A child that came to us as an orphan: not of our own group (helpers started without a
// group of their own, and whatever the toolkit starts), not a group leader of our session
// (the runs and sessions we hold and collect ourselves) and not a session leader (the
// shells; a detached orphan that leads a session waits for the teardown).
bool adopted(const ProcessInfo& p, pid_t own_group, pid_t own_session) {
  if (p.group == own_group) return false;
  if (p.group == p.pid && p.session == own_session) return false;
  return p.session != p.pid;
}

[[noreturn]] void reap_orphans() {
  for (;;) {
    std::this_thread::sleep_for(kReapEvery);
    const pid_t self = ::getpid(), group = ::getpgrp(), session = ::getsid(0);
    for (const auto& p : list_processes()) {
      if (p.ppid != self || !dead(p) || !adopted(p, group, session)) continue;
      int status;
      (void)::waitpid(p.pid, &status, WNOHANG);
    }
  }
}

void close_all_but(int keep) {
  if (::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep) - 1, 0) != 0 ||
      ::syscall(SYS_close_range, static_cast<unsigned>(keep) + 1, ~0u, 0) != 0) {
    const long open_max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (open_max > 0 ? open_max : 65536); ++fd)
      if (fd != keep) ::close(fd);
  }
}

// The guardian: a fork of the app taken before any thread existed, so ordinary code is safe.
[[noreturn]] void guardian(int fd) {
  ::prctl(PR_SET_NAME, "tamsket-guard");
  // Signals meant for the app (Ctrl+C, a hang-up, a polite kill of its group) must not end
  // the guardian first: it ends when the app has.
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) ::signal(sig, SIG_IGN);
  if (fd < 3) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) ::_exit(1);
    fd = moved;
  }
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    for (int std = 0; std < 3; ++std) ::dup2(null, std);
    if (null > 2) ::close(null);
  }
  close_all_but(fd);

  std::vector<pid_t> groups, sessions;
  char buf[sizeof(Record) * 256];
  std::size_t have = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the app has ended
    have += static_cast<std::size_t>(n);
    std::size_t used = 0;
    for (; have - used >= sizeof(Record); used += sizeof(Record)) {
      Record r;
      std::memcpy(&r, buf + used, sizeof r);
      switch (r.op) {
        case kWatchGroup: groups.push_back(r.id); break;
        case kForgetGroup: std::erase(groups, r.id); break;
        case kWatchSession: sessions.push_back(r.id); break;
        case kForgetSession: std::erase(sessions, r.id); break;
        default: break;
      }
    }
    std::memmove(buf, buf + used, have - used);
    have -= used;
  }
  for (pid_t g : groups) ::kill(-g, SIGKILL);
  kill_session_members(sessions);
  ::_exit(0);
}

}  // namespace

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    if (!*name || std::strspn(name, "0123456789") != std::strlen(name)) continue;
    if (auto p = read_stat(static_cast<pid_t>(std::atol(name)))) out.push_back(*p);
  }
  ::closedir(dir);
  return out;
}

void kill_session_members(std::vector<pid_t> sessions) {
  std::sort(sessions.begin(), sessions.end());
  if (sessions.empty()) return;
  for (int pass = 0; pass < 3; ++pass) {
    bool found = false;
    for (const auto& p : list_processes()) {
      if (dead(p) || p.pid == p.session) continue;
      if (!std::binary_search(sessions.begin(), sessions.end(), p.session)) continue;
      found = true;
      ::kill(p.pid, SIGKILL);
    }
    if (!found) return;
  }
}

Result<void> take_charge() {
  if (g_in_charge.exchange(true)) return {};
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return std::unexpected(last_os_error());
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_os_error());
  const pid_t pid = ::fork();
  if (pid < 0) {
    const Error e = last_os_error();
    ::close(fds[0]);
    ::close(fds[1]);
    return std::unexpected(e);
  }
  if (pid == 0) {
    ::close(fds[1]);
    guardian(fds[0]);
  }
  ::close(fds[0]);
  g_guardian = pid;
  g_pipe = fds[1];
  std::thread(reap_orphans).detach();
  return {};
}

void watch_group(pid_t group) { send(kWatchGroup, group); }
void forget_group(pid_t group) { send(kForgetGroup, group); }
void watch_session(pid_t session) { send(kWatchSession, session); }
void forget_session(pid_t session) { send(kForgetSession, session); }

void hand_over(pid_t group) {
  if (group <= 0) return;
  std::lock_guard lock(g_handed_mutex);
  g_handed_over.insert(group);
}

void spare_own_helpers(std::string prefix) {
  if (prefix.empty()) return;
  std::lock_guard lock(g_handed_mutex);
  g_spared_prefixes.push_back(std::move(prefix));
}

void end_all(std::chrono::milliseconds bound) {
  if (!g_in_charge.load()) return;
  const pid_t self = ::getpid(), spared = g_guardian.load(), own_group = ::getpgrp();
  std::set<pid_t> handed;
  std::vector<std::string> helpers;
  {
    std::lock_guard lock(g_handed_mutex);
    handed = g_handed_over;
    helpers = g_spared_prefixes;
  }
  const auto helper = [&](const ProcessInfo& p) {
    return p.group == own_group &&
           std::any_of(helpers.begin(), helpers.end(), [&](const std::string& h) { return p.name.starts_with(h); });
  };
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    bool alive = false;
    for (const auto& p : list_processes()) {
      if (p.ppid != self || p.pid == spared || handed.contains(p.group) || dead(p) || helper(p)) continue;
      alive = true;
      ::kill(p.pid, SIGKILL);
    }
    if (!alive) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      log::warn("[teardown] child processes still running after {} ms", bound.count());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tamsket::descendants
