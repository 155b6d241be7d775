#pragma once
// Nothing the app started outlives it, however the app ends; nothing else is ever touched.
//
// The app's own process (the program, the harness) takes charge once, before any thread
// starts:
// - it becomes the child subreaper of its descendants, so a process that left its group
//   (setsid) and lost its parent comes back to the app instead of init, and the teardown
//   (`end_all`) ends it too; orphans that end meanwhile are reaped in the background;
// - it forks two guardians (either alone suffices, so a kill that reaches one first leaves
//   the other): small processes that leave the app's group and session at once, each
//   holding the read end of a pipe whose write end only the app holds (close-on-exec, and
//   every child closes what is above its three streams). The groups and terminal sessions
//   of runs, sessions and shells are registered with them while they live. When the app
//   ends, even by SIGKILL or a crash, the pipe reads end of file and the guardians end whole
//   what is still the app's, then exit;
// - where the system lets it divide its cgroup (cgroup v2, delegated to the user), it moves
//   into a cgroup of its own, "tamsket-PID", the guardians staying where it was started.
//   Every run (one-shot program, compile, session, terminal, install step) is born in a
//   cgroup of its own below it and ended whole there (`cgroup.kill`) at a Stop, at its time
//   bound and at the end, however it detached; the guardians end all of it without having
//   to look at anything before. The app and its guardians hold a lock on the app's cgroup,
//   so a later start ends only the cgroups no one holds any more, whatever pid namespace
//   either lives in;
// - without one, the guardians look at the app's descendants while it has something
//   running, less often while nothing changes, so they know what escaped (a double fork, a
//   session of its own); what a run started that left its session and lost its parent is
//   then found only by them, at the end.
// Every run leads a session of its own, so nothing it starts can join the app's group,
// which the guardians leave to end on its own (the web view's helpers).
//
// Every process is known by its pid and its start time: a kill looks again through a
// process descriptor, so a pid handed to someone else in the meantime is never signalled.
//
// PR_SET_PDEATHSIG is not the tie used: it ends only the direct child and not its group or
// session, it fires when the spawning *thread* ends (the runtime's pools and the tests
// start children from short-lived threads), and posix_spawn has no place to set it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/error.hpp"

namespace tamsket::descendants {

// Subreaper, guardian and orphan reaping; call once, before any thread starts. Without it
// (tests) the calls below do nothing.
Result<void> take_charge();

// Registered groups are killed whole, sessions are ended member by member, when the app
// ends, with every descendant of theirs. A group or a session is forgotten before its
// leader is collected, while its id is still the leader's own.
void watch_group(pid_t group);
void forget_group(pid_t group);
void watch_session(pid_t session);
void forget_session(pid_t session);
// A single process (what a closed terminal left running), known by its start time.
void watch_process(pid_t pid, std::uint64_t start);
void forget_process(pid_t pid);

// A cgroup of one run (a one-shot program, a compile, a session, a terminal, an install
// step) below the app's own, where the app has one: what the run starts is born in it and
// cannot leave it, however it detaches, so the run is ended whole. Dropped, it ends what is
// still in it and is removed.
class RunCgroup {
 public:
  // Nothing where the app has no cgroup of its own (or the tree refuses another one).
  static std::shared_ptr<RunCgroup> make();
  ~RunCgroup();
  RunCgroup(const RunCgroup&) = delete;
  RunCgroup& operator=(const RunCgroup&) = delete;

  // The folder, open: a child moves itself in through `cgroup.procs` below it before it
  // runs anything of its own.
  int fd() const { return fd_; }
  // Kills all it holds (`cgroup.kill`) and waits, bounded, until it is empty.
  void kill() const;
  bool populated() const;

 private:
  RunCgroup(std::string folder, int fd) : folder_(std::move(folder)), fd_(fd) {}
  std::string folder_;
  int fd_ = -1;
};

// The cgroup the app was started in, open, where it has one of its own: what it starts for
// the user's desktop is born there, outside the app's; -1 without.
int handed_over_cgroup_fd();

// While a run's leader is registered with its cgroup, `end_group(leader)` ends the cgroup
// whole. Released before the leader is collected, while its pid is still its own.
void hold_run(pid_t leader, std::shared_ptr<RunCgroup> cgroup);
void release_run(pid_t leader);

// A group started for the user's own desktop (the opener: their file manager or browser)
// belongs to them, not to the app: the teardown leaves it running.
void hand_over(pid_t group);

// Children in the app's own group whose name starts with `prefix` end on their own: they
// hold a connection to the app, and when it closes they first write out what they keep
// (the web view's processes: local storage, cookies), which a kill at the teardown loses.
void spare_own_helpers(std::string prefix);

// At the teardown of an app that took charge: kills every child process left (orphans
// adopted as subreaper among them, and what those leave behind in turn) until none is
// alive or `bound` has passed, the runs' cgroups first. The guardians, the groups handed
// over, what was born outside the app's cgroup (for the user's desktop) and the helpers
// spared are left.
void end_all(std::chrono::milliseconds bound = std::chrono::seconds(2));

// One line of /proc/PID/stat, as far as it is needed here.
struct ProcessInfo {
  pid_t pid = 0;
  std::string name;  // as the kernel keeps it: at most 15 bytes
  char state = '?';
  pid_t ppid = 0;
  pid_t group = 0;
  pid_t session = 0;
  std::uint64_t start = 0;  // clock ticks after boot: with the pid, who the process is
};
std::optional<ProcessInfo> process_info(pid_t pid);
// Every process the system shows (those that vanish while being read are skipped).
std::vector<ProcessInfo> list_processes();

// Sends `signo` to the process if it is still the one described (same pid, same start
// time); false when it is gone or someone else.
bool signal_exact(const ProcessInfo& p, int signo);

// Ends whole the processes `chosen` picks and all their descendants, wherever they went
// (another group, a session of their own): each is stopped first, so that none can start
// anything new while the rest is found, then all are killed. The app itself and its
// guardians are never chosen.
void end_whole(const std::function<bool(const ProcessInfo&)>& chosen);

// A group whose leader is not collected yet (its id cannot be anyone else's), with what
// its members started: the run's cgroup whole where it has one registered (`hold_run`),
// else the group and the leader's session with their descendants.
void end_group(pid_t group);

// The members of sessions whose leaders are not collected yet (their ids cannot be anyone
// else's), with what they started. A leader of the same number that is not the registered
// one is a newcomer and is left alone with its session.
void kill_session_members(std::vector<pid_t> sessions);

// Processes known by pid and start time, with what they started; those that are someone
// else now are left.
void end_processes(const std::vector<ProcessInfo>& known);

}  // namespace tamsket::descendants
