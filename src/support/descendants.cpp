#include "support/descendants.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/log.hpp"

namespace tamsket::descendants {
namespace {

enum Op : std::int32_t {
  kWatchGroup = 1,
  kForgetGroup,
  kWatchSession,
  kForgetSession,
  kWatchProcess,
  kForgetProcess,
  kHandOver,
};

// One registration; a pipe write of this size is atomic, so threads need no lock to send.
struct Record {
  std::int32_t op;
  std::int32_t id;
  std::uint64_t start;
};

constexpr int kGuardians = 2;
std::atomic<int> g_pipes[kGuardians] = {-1, -1};
std::atomic<pid_t> g_guardians[kGuardians] = {-1, -1};
std::atomic<bool> g_in_charge{false};
// Set in a guardian: the app it watches, which it never signals.
pid_t g_watched_app = -1;

// The cgroup the app was started in and its own, once it has moved into one of its own
// (see cgroup below), with the own one's path as /proc/PID/cgroup names it; set before any
// thread starts, empty without.
std::string g_parent_cgroup, g_own_cgroup, g_own_cgroup_path;
int g_parent_cgroup_fd = -1;
std::atomic<std::uint64_t> g_next_run{1};

std::mutex g_runs_mutex;
std::map<pid_t, std::shared_ptr<RunCgroup>> g_runs;

// Without a cgroup of the app's own, a guardian looks at the app's descendants while
// something is registered, so that it knows what escaped: this often at first, then less
// often while nothing changes.
constexpr auto kLookEvery = std::chrono::milliseconds(200);
constexpr auto kLookAtMost = std::chrono::milliseconds(3200);

std::mutex g_handed_mutex;
std::set<pid_t> g_handed_over;
std::vector<std::string> g_spared_prefixes;

// Orphans that end are looked for this often.
constexpr auto kReapEvery = std::chrono::seconds(3);

std::optional<ProcessInfo> read_stat(pid_t pid);

void send(Op op, pid_t id, std::uint64_t start = 0) {
  if (id <= 0) return;
  const Record r{op, static_cast<std::int32_t>(id), start};
  for (auto& pipe : g_pipes) {
    const int fd = pipe.load();
    if (fd < 0) continue;
    ssize_t n;
    do n = ::write(fd, &r, sizeof r);
    while (n < 0 && errno == EINTR);
    // A guardian that is gone (EPIPE) changes nothing for the app itself.
  }
}

// Registered by pid and start time: a leader just started is still the process itself.
void send_with_start(Op op, pid_t id) {
  if (g_pipes[0].load() < 0 && g_pipes[1].load() < 0) return;
  const auto p = read_stat(id);
  send(op, id, p ? p->start : 0);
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
  unsigned long long start;
  // state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime stime
  // cutime cstime priority nice num_threads itrealvalue starttime
  if (!close || std::sscanf(close + 1,
                            " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                            &p.state, &ppid, &group, &session, &start) != 5)
    return std::nullopt;
  p.ppid = ppid;
  p.group = group;
  p.session = session;
  p.start = start;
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

// Closes every descriptor above 2 but those kept.
void close_all_but(std::vector<int> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned from = 3;
  for (int k : keep) {
    if (k < 3) continue;
    if (static_cast<unsigned>(k) > from) ::syscall(SYS_close_range, from, static_cast<unsigned>(k) - 1, 0);
    from = static_cast<unsigned>(k) + 1;
  }
  ::syscall(SYS_close_range, from, ~0u, 0);
}

// The app's own cgroup, where the system lets it make one (a cgroup v2 tree delegated to
// the user, as a desktop's per-application scope is): everything the app starts is born
// in it and cannot leave it, however it detaches, so the guardians find all of it there.
namespace cgroup {

std::string read_all(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

bool write_text(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// The folder of the cgroup this process is in, on the cgroup v2 tree; empty without one.
std::string own_folder() {
  std::string mount, mount_root;
  std::istringstream info(read_all("/proc/self/mountinfo"));
  for (std::string line; std::getline(info, line);) {
    const auto dash = line.find(" - ");
    if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) continue;
    std::istringstream fields(line.substr(0, dash));
    std::string id, parent, dev, root, point;
    if (fields >> id >> parent >> dev >> root >> point) {
      mount = point;
      mount_root = root;
      break;
    }
  }
  if (mount.empty() || mount.find('\\') != std::string::npos) return {};
  std::istringstream groups(read_all("/proc/self/cgroup"));
  for (std::string line; std::getline(groups, line);) {
    if (!line.starts_with("0::")) continue;
    std::string path = line.substr(3);
    if (mount_root != "/") {
      if (!path.starts_with(mount_root)) return {};
      path = path.substr(mount_root.size());
    }
    if (path.find("/..") != std::string::npos) return {};
    return path == "/" || path.empty() ? mount : mount + path;
  }
  return {};
}

std::vector<pid_t> members(const std::string& folder) {
  std::vector<pid_t> out;
  std::istringstream in(read_all(folder + "/cgroup.procs"));
  for (long p; in >> p;) out.push_back(static_cast<pid_t>(p));
  return out;
}

bool populated(const std::string& folder) {
  const std::string events = read_all(folder + "/cgroup.events");
  if (events.empty()) return !members(folder).empty();
  return events.find("populated 1") != std::string::npos;
}

// Waits until the cgroup holds no process (it says so through cgroup.events, without
// polling); false when `bound` passed first.
bool wait_empty(const std::string& folder, std::chrono::milliseconds bound) {
  const int fd = ::open((folder + "/cgroup.events").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return !populated(folder);
  const auto until = std::chrono::steady_clock::now() + bound;
  bool empty = false;
  for (;;) {
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) break;
    buf[n] = '\0';
    if (std::strstr(buf, "populated 0")) {
      empty = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLPRI, 0};
    if (::poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) break;
  }
  ::close(fd);
  return empty;
}

// The cgroups directly below a cgroup.
std::vector<std::string> subgroups(const std::string& folder) {
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_type == DT_DIR && e->d_name[0] != '.') found.push_back(folder + "/" + e->d_name);
    ::closedir(dir);
  }
  return found;
}

// Kills all that a cgroup and those below it hold.
void kill_all(const std::string& folder) {
  if (write_text(folder + "/cgroup.kill", "1")) return;
  // A kernel without cgroup.kill: member by member, what is below first.
  for (const auto& b : subgroups(folder)) kill_all(b);
  for (pid_t p : members(folder))
    if (auto info = read_stat(p)) signal_exact(*info, SIGKILL);
}

// Removes a cgroup once it is empty, with the ones below it.
void remove_tree(const std::string& folder) {
  for (const auto& b : subgroups(folder)) remove_tree(b);
  (void)::rmdir(folder.c_str());
}

// Kills all that a cgroup holds and removes it, waiting a moment for the kills.
void end_and_remove(const std::string& folder) {
  kill_all(folder);
  (void)wait_empty(folder, std::chrono::seconds(2));
  remove_tree(folder);
}

constexpr std::string_view kPrefix = "tamsket-";

// An app's cgroup is held by a lock on its folder, which the app and its guardians keep
// open: a lock is the same in every pid namespace, where a process number is not (a
// start in a sandbox of its own sees none of this one's processes, and the other way round).
// True when no one holds it; the exclusive lock then stays taken on `fd`.
bool unheld(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// What an earlier start left, when both its guardians ended with it (`pkill -9 -f`): the
// cgroups no one holds any more.
void end_what_earlier_starts_left(const std::string& parent) {
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kPrefix)) continue;
    const std::string_view rest = name.substr(kPrefix.size());
    if (rest.empty() || rest.find_first_not_of("0123456789-") != std::string_view::npos) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    // A start of an earlier version holds no lock: its number still here may be it (or a
    // reused number), so that one is left as it is.
    const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + kPrefix.size()));
    if (owner > 0 && read_stat(owner)) continue;
    const std::string folder = parent + "/" + name;
    // Members this pid namespace does not show read as 0: someone lives there whom no one
    // here can judge.
    const auto inside = members(folder);
    if (std::find(inside.begin(), inside.end(), 0) != inside.end()) continue;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    if (unheld(fd)) end_and_remove(folder);
    ::close(fd);
  }
}

// Makes the app's own cgroup beside the guardians' and takes its lock (kept open on
// `lock`); its folder, or empty where the system does not allow it. A folder of the same
// name that someone holds (a start with the same number in another pid namespace) is theirs.
std::string make_own(const std::string& parent, pid_t app, int& lock) {
  if (parent.empty()) return {};
  end_what_earlier_starts_left(parent);
  for (int n = 0; n < 100; ++n) {
    const std::string folder = parent + "/" + std::string(kPrefix) + std::to_string(app) +
                               (n == 0 ? std::string() : "-" + std::to_string(n));
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return {};
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    // One lock, on a description the guardians inherit: held until the last of the three
    // has closed it.
    if (!unheld(fd)) {
      ::close(fd);
      continue;
    }
    // Ours now; one made and given up by someone else just before is swept first.
    if (populated(folder)) {
      ::close(fd);
      continue;
    }
    lock = fd;
    return folder;
  }
  return {};
}

// The path of a process's cgroup as /proc/PID/cgroup names it; empty when unknown.
std::string path_of(pid_t pid) {
  std::istringstream groups(read_all("/proc/" + std::to_string(pid) + "/cgroup"));
  for (std::string line; std::getline(groups, line);)
    if (line.starts_with("0::")) return line.substr(3);
  return {};
}

// In the app's cgroup or one below it (a run's).
bool in_own_tree(pid_t pid) {
  if (g_own_cgroup_path.empty()) return true;
  const std::string path = path_of(pid);
  return path == g_own_cgroup_path || path.starts_with(g_own_cgroup_path + "/");
}

// The runs' cgroups below the app's own.
std::vector<std::string> runs_below(const std::string& own) {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(own.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_type == DT_DIR && std::string_view(e->d_name).starts_with("run-")) out.push_back(own + "/" + e->d_name);
    ::closedir(dir);
  }
  return out;
}

}  // namespace cgroup

bool is_guardian(pid_t pid) {
  for (auto& g : g_guardians)
    if (g.load() == pid) return true;
  return false;
}

// The children of every thread of `pid`, as the kernel lists them; nothing where it keeps
// no such lists.
std::optional<std::vector<pid_t>> children_of(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* dir = ::opendir(path);
  if (!dir) return std::vector<pid_t>{};  // gone meanwhile
  std::vector<pid_t> out;
  bool kept = true;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char file[320];
    std::snprintf(file, sizeof file, "/proc/%d/task/%s/children", static_cast<int>(pid), e->d_name);
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) {
        struct stat st;
        std::snprintf(file, sizeof file, "/proc/%d/task/%s", static_cast<int>(pid), e->d_name);
        if (::stat(file, &st) == 0) kept = false;  // the thread is there, its list is not
      }
      continue;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    for (const char* at = text.c_str(); *at;) {
      char* end;
      const long v = std::strtol(at, &end, 10);
      if (end == at) break;
      out.push_back(static_cast<pid_t>(v));
      at = end;
    }
  }
  ::closedir(dir);
  if (!kept) return std::nullopt;
  return out;
}

// Descendants of `roots` in one listing, the roots among them.
std::set<pid_t> closure(const std::vector<ProcessInfo>& all, std::set<pid_t> roots) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& p : all) children.emplace(p.ppid, p.pid);
  std::vector<pid_t> todo(roots.begin(), roots.end());
  while (!todo.empty()) {
    const pid_t at = todo.back();
    todo.pop_back();
    for (auto [it, end] = children.equal_range(at); it != end; ++it)
      if (roots.insert(it->second).second) todo.push_back(it->second);
  }
  return roots;
}

// What a guardian knows of the app.
struct Known {
  std::map<pid_t, std::uint64_t> groups, sessions, processes;
  std::set<pid_t> handed_over;
  // The app's descendants as last seen, by pid and start time.
  std::map<pid_t, std::uint64_t> seen;
  pid_t app = -1, app_group = -1;

  bool holds_any() const { return !groups.empty() || !sessions.empty() || !processes.empty(); }

  void apply(const Record& r) {
    switch (r.op) {
      case kWatchGroup: groups[r.id] = r.start; break;
      case kForgetGroup: groups.erase(r.id); break;
      case kWatchSession: sessions[r.id] = r.start; break;
      case kForgetSession: sessions.erase(r.id); break;
      case kWatchProcess: processes[r.id] = r.start; break;
      case kForgetProcess: processes.erase(r.id); break;
      case kHandOver: handed_over.insert(r.id); break;
      default: break;
    }
  }

  // Everything below the app but what shares its group (the helpers that end on their own,
  // and their children) and what was handed over to the user's desktop. Read from the
  // kernel's lists of children where it keeps them, which costs what the app has started,
  // not what the whole system runs.
  void look() {
    std::map<pid_t, std::uint64_t> now;
    std::vector<pid_t> todo{app};
    std::multimap<pid_t, ProcessInfo> listed;
    bool listed_all = false;
    while (!todo.empty()) {
      const pid_t at = todo.back();
      todo.pop_back();
      std::vector<ProcessInfo> children;
      if (!listed_all) {
        if (auto pids = children_of(at)) {
          for (pid_t c : *pids)
            if (auto p = read_stat(c); p && p->ppid == at) children.push_back(*p);
        } else {
          for (auto& p : list_processes()) listed.emplace(p.ppid, p);
          listed_all = true;
        }
      }
      if (listed_all)
        for (auto [it, end] = listed.equal_range(at); it != end; ++it) children.push_back(it->second);
      for (const ProcessInfo& c : children) {
        if (is_guardian(c.pid) || c.group == app_group || handed_over.contains(c.group)) continue;
        if (now.emplace(c.pid, c.start).second) todo.push_back(c.pid);
      }
    }
    seen = std::move(now);
  }

  // A registered leader's id names its own group or session as long as the leader is
  // there with its start time, or gone with members left (its id cannot be reused while
  // they live); a leader of that number started later is a newcomer.
  static bool still_ours(const std::map<pid_t, std::uint64_t>& registered, pid_t id,
                         const std::map<pid_t, std::uint64_t>& starts) {
    const auto r = registered.find(id);
    if (r == registered.end()) return false;
    const auto s = starts.find(id);
    return s == starts.end() || r->second == 0 || s->second == r->second;
  }

  bool chosen(const ProcessInfo& p, const std::map<pid_t, std::uint64_t>& starts) const {
    // Seen before it was handed over, perhaps: the user's all the same.
    if (handed_over.contains(p.group)) return false;
    const auto same = [&](const std::map<pid_t, std::uint64_t>& m) {
      const auto it = m.find(p.pid);
      return it != m.end() && (it->second == 0 || it->second == p.start);
    };
    if (same(seen) || same(processes)) return true;
    if (still_ours(groups, p.group, starts)) return true;
    return still_ours(sessions, p.session, starts);
  }
};

// The guardian: a fork of the app taken before any thread existed, so ordinary code is safe.
// `lock` holds the app's cgroup (`own_cgroup`, which the app has entered) for as long as
// the guardian lives.
[[noreturn]] void guardian(int fd, int lock, pid_t app, pid_t app_group, const std::string& own_cgroup,
                           const std::string& parent_cgroup) {
  // Out of the app's group and session: a kill of the app's group (a supervisor, a
  // terminal's hang-up) must not end it with the app.
  (void)::setsid();
  ::prctl(PR_SET_NAME, "tamsket-guard");
  // Back where the app was started: what ends the app's cgroup must not end its guardian.
  if (!own_cgroup.empty()) (void)cgroup::write_text(parent_cgroup + "/cgroup.procs", std::to_string(::getpid()));
  // Signals meant for the app (Ctrl+C, a hang-up, a polite kill, a stop from the terminal)
  // must not end or halt the guardian first: it ends when the app has.
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2})
    ::signal(sig, SIG_IGN);
  g_watched_app = app;
  for (int* kept : {&fd, &lock}) {
    if (*kept < 0 || *kept > 2) continue;
    const int moved = ::fcntl(*kept, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) ::_exit(1);
    *kept = moved;
  }
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    for (int std = 0; std < 3; ++std) ::dup2(null, std);
    if (null > 2) ::close(null);
  }
  close_all_but({fd, lock});

  Known known;
  known.app = app;
  known.app_group = app_group;
  char buf[sizeof(Record) * 256];
  std::size_t have = 0;
  // In its cgroup all the app starts is found at the end, however it detached: nothing to
  // look at before. Without, the guardian looks while the app has something running, less
  // often while nothing changes, and not at all while it has nothing.
  auto interval = kLookEvery;
  auto look_at = std::chrono::steady_clock::now();
  for (;;) {
    int timeout = -1;
    if (own_cgroup.empty() && (known.holds_any() || !known.seen.empty())) {
      // Due however busy the pipe is.
      const auto now = std::chrono::steady_clock::now();
      if (now >= look_at) {
        const auto before = known.seen;
        known.look();
        interval = known.seen == before ? std::min(interval * 2, kLookAtMost) : kLookEvery;
        look_at = now + interval;
      }
      timeout = static_cast<int>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(look_at - now).count(), 0, kLookAtMost.count()));
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the app has ended
    have += static_cast<std::size_t>(n);
    std::size_t used = 0;
    for (; have - used >= sizeof(Record); used += sizeof(Record)) {
      Record r;
      std::memcpy(&r, buf + used, sizeof r);
      known.apply(r);
    }
    std::memmove(buf, buf + used, have - used);
    have -= used;
    // Something new runs: looked at soon, whatever the pace was.
    interval = kLookEvery;
    look_at = std::min(look_at, std::chrono::steady_clock::now() + kLookEvery);
  }
  std::vector<std::string> runs;
  if (!own_cgroup.empty()) {
    // Each run whole, however it detached.
    runs = cgroup::runs_below(own_cgroup);
    for (const auto& run : runs) cgroup::kill_all(run);
    // Out of the cgroup: the helpers that share the app's group (no run can join it, as
    // each leads a session of its own), which end on their own, and what was handed to the
    // user's desktop, which is theirs. A later start ends what an app that is gone left in
    // its cgroup.
    for (pid_t pid : cgroup::members(own_cgroup))
      if (auto p = read_stat(pid); p && (p->group == app_group || known.handed_over.contains(p->group)))
        (void)cgroup::write_text(parent_cgroup + "/cgroup.procs", std::to_string(pid));
  }
  std::map<pid_t, std::uint64_t> starts;
  for (const auto& p : list_processes()) starts.emplace(p.pid, p.start);
  end_whole([&](const ProcessInfo& p) { return known.chosen(p, starts); });
  if (!own_cgroup.empty()) {
    // All the app started is in its cgroup, however it detached.
    for (int pass = 0; pass < 5; ++pass) {
      const auto in = cgroup::members(own_cgroup);
      const std::set<pid_t> inside(in.begin(), in.end());
      bool found = false;
      end_whole([&](const ProcessInfo& p) {
        if (!inside.contains(p.pid) || p.group == app_group || known.handed_over.contains(p.group)) return false;
        found = found || !dead(p);
        return true;
      });
      if (!found) break;
    }
    for (const auto& run : runs) (void)cgroup::wait_empty(run, std::chrono::seconds(2));
    (void)cgroup::wait_empty(own_cgroup, std::chrono::seconds(5));
    cgroup::remove_tree(own_cgroup);
  }
  ::_exit(0);
}

}  // namespace

std::optional<ProcessInfo> process_info(pid_t pid) { return read_stat(pid); }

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

bool signal_exact(const ProcessInfo& p, int signo) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, p.pid, 0));
  if (fd < 0) {
    if (errno != ENOSYS) return false;
    // A kernel without process descriptors: look again just before the kill.
    const auto now = read_stat(p.pid);
    return now && now->start == p.start && ::kill(p.pid, signo) == 0;
  }
  // The descriptor holds the process it was opened for; it is the one meant if the pid
  // still shows the same start time now.
  const auto now = read_stat(p.pid);
  const bool same = now && now->start == p.start;
  const bool sent = same && ::syscall(SYS_pidfd_send_signal, fd, signo, nullptr, 0) == 0;
  ::close(fd);
  return sent;
}

void end_whole(const std::function<bool(const ProcessInfo&)>& chosen) {
  const pid_t self = ::getpid();
  std::map<pid_t, ProcessInfo> stopped;
  // Stopped processes start nothing new; a fork under way when its parent stopped shows
  // up as a child of a stopped one in the next listing.
  for (int pass = 0; pass < 20; ++pass) {
    const auto all = list_processes();
    std::set<pid_t> roots;
    std::map<pid_t, const ProcessInfo*> by_pid;
    for (const auto& p : all) {
      by_pid[p.pid] = &p;
      if (p.pid == self || p.pid == g_watched_app || is_guardian(p.pid)) continue;
      if (stopped.contains(p.pid) || chosen(p)) roots.insert(p.pid);
    }
    bool found = false;
    for (pid_t pid : closure(all, roots)) {
      const ProcessInfo& p = *by_pid[pid];
      if (pid == self || pid == g_watched_app || is_guardian(pid) || dead(p)) continue;
      if (auto it = stopped.find(pid); it != stopped.end() && it->second.start == p.start) continue;
      if (signal_exact(p, SIGSTOP)) {
        stopped[pid] = p;
        found = true;
      }
    }
    if (!found) break;
  }
  for (const auto& [pid, p] : stopped) signal_exact(p, SIGKILL);
  // A kill takes effect a moment later; what they held (a port, a terminal) is free once
  // they have ended.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const auto ended = [](const ProcessInfo& p) {
    const auto now = read_stat(p.pid);
    return !now || now->start != p.start || dead(*now);
  };
  while (!std::all_of(stopped.begin(), stopped.end(), [&](const auto& e) { return ended(e.second); }) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void end_group(pid_t group) {
  if (group <= 0) return;
  std::shared_ptr<RunCgroup> run;
  {
    std::lock_guard lock(g_runs_mutex);
    if (auto it = g_runs.find(group); it != g_runs.end()) run = it->second;
  }
  if (run) return run->kill();
  // A leader of a session of its own leads its group too: what left the group but not the
  // session is found by the session.
  end_whole([group](const ProcessInfo& p) { return p.group == group || p.session == group; });
}

std::shared_ptr<RunCgroup> RunCgroup::make() {
  if (g_own_cgroup.empty()) return nullptr;
  const std::string folder = g_own_cgroup + "/run-" + std::to_string(g_next_run.fetch_add(1));
  if (::mkdir(folder.c_str(), 0755) != 0) return nullptr;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    (void)::rmdir(folder.c_str());
    return nullptr;
  }
  return std::shared_ptr<RunCgroup>(new RunCgroup(folder, fd));
}

RunCgroup::~RunCgroup() {
  if (populated()) kill();
  cgroup::remove_tree(folder_);
  ::close(fd_);
}

void RunCgroup::kill() const {
  cgroup::kill_all(folder_);
  // What they held (a port, a terminal, the output pipes) is free once they have ended.
  (void)cgroup::wait_empty(folder_, std::chrono::seconds(2));
}

bool RunCgroup::populated() const { return cgroup::populated(folder_); }

int handed_over_cgroup_fd() { return g_parent_cgroup_fd; }

void hold_run(pid_t leader, std::shared_ptr<RunCgroup> cgroup) {
  if (leader <= 0 || !cgroup) return;
  std::lock_guard lock(g_runs_mutex);
  g_runs[leader] = std::move(cgroup);
}

void release_run(pid_t leader) {
  std::shared_ptr<RunCgroup> dropped;
  std::lock_guard lock(g_runs_mutex);
  if (auto it = g_runs.find(leader); it != g_runs.end()) {
    dropped = std::move(it->second);
    g_runs.erase(it);
  }
}

void kill_session_members(std::vector<pid_t> sessions) {
  std::sort(sessions.begin(), sessions.end());
  if (sessions.empty()) return;
  end_whole([&](const ProcessInfo& p) {
    return p.pid != p.session && std::binary_search(sessions.begin(), sessions.end(), p.session);
  });
}

void end_processes(const std::vector<ProcessInfo>& known) {
  if (known.empty()) return;
  std::map<pid_t, std::uint64_t> starts;
  for (const auto& p : known) starts[p.pid] = p.start;
  end_whole([&](const ProcessInfo& p) {
    const auto it = starts.find(p.pid);
    return it != starts.end() && it->second == p.start;
  });
}

Result<void> take_charge() {
  if (g_in_charge.exchange(true)) return {};
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return std::unexpected(last_os_error());
  const pid_t app = ::getpid(), app_group = ::getpgrp();
  // The app moves into a cgroup of its own, held by a lock its guardians inherit; they go
  // back where the app was started.
  const std::string parent = cgroup::own_folder();
  int lock = -1;
  std::string own = cgroup::make_own(parent, app, lock);
  if (!own.empty() && !cgroup::write_text(own + "/cgroup.procs", std::to_string(app))) {
    (void)::rmdir(own.c_str());
    ::close(lock);
    lock = -1;
    own.clear();
  }
  for (int i = 0; i < kGuardians; ++i) {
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
      guardian(fds[0], lock, app, app_group, own, parent);
    }
    ::close(fds[0]);
    // A guardian that cannot read (halted by SIGSTOP) must not halt the app: a record that
    // finds the pipe full is dropped, and the guardian's looking finds what it was about.
    (void)::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_guardians[i] = pid;
    g_pipes[i] = fds[1];
  }
  // Without one (no cgroup v2, or not the user's to divide), the guardians know what
  // escaped by looking.
  if (!own.empty()) {
    g_parent_cgroup = parent;
    g_own_cgroup = own;
    g_own_cgroup_path = cgroup::path_of(app);
    g_parent_cgroup_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  std::thread(reap_orphans).detach();
  return {};
}

void watch_group(pid_t group) { send_with_start(kWatchGroup, group); }
void forget_group(pid_t group) { send(kForgetGroup, group); }
void watch_session(pid_t session) { send_with_start(kWatchSession, session); }
void forget_session(pid_t session) { send(kForgetSession, session); }
void watch_process(pid_t pid, std::uint64_t start) { send(kWatchProcess, pid, start); }
void forget_process(pid_t pid) { send(kForgetProcess, pid); }

void hand_over(pid_t group) {
  if (group <= 0) return;
  send(kHandOver, group);
  // The user's, so out of the app's cgroup: where the app started (a leader started there
  // is there already, with all it starts).
  if (!g_parent_cgroup.empty() && cgroup::in_own_tree(group))
    (void)cgroup::write_text(g_parent_cgroup + "/cgroup.procs", std::to_string(group));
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
  const pid_t self = ::getpid(), own_group = ::getpgrp();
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
  // Each run whole, however it detached.
  if (!g_own_cgroup.empty()) {
    const auto runs = cgroup::runs_below(g_own_cgroup);
    for (const auto& run : runs) cgroup::kill_all(run);
    for (const auto& run : runs) (void)cgroup::wait_empty(run, bound);
  }
  for (;;) {
    bool alive = false;
    // Our children (orphans adopted as subreaper among them) with all they started: every
    // one is ours, as a child of ours or of one of them, but what was born outside the
    // app's cgroup (for the user's desktop) and came back to it as an orphan.
    end_whole([&](const ProcessInfo& p) {
      if (p.ppid != self || is_guardian(p.pid) || handed.contains(p.group) || dead(p) || helper(p)) return false;
      if (!cgroup::in_own_tree(p.pid)) return false;
      alive = true;
      return true;
    });
    if (!alive) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      log::warn("[teardown] child processes still running after {} ms", bound.count());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tamsket::descendants
