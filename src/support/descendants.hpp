#pragma once
// Nothing the app started outlives it, however the app ends.
//
// The app's own process (the program, the harness) takes charge once, before any thread
// starts:
// - it becomes the child subreaper of its descendants, so a process that left its group
//   (setsid) and lost its parent comes back to the app instead of init, and the teardown
//   (`end_all`) ends it too; orphans that end meanwhile are reaped in the background;
// - it forks a guardian: a small process that holds the read end of a pipe whose write end
//   only the app holds (close-on-exec, and every child closes what is above its three
//   streams). The process groups and terminal sessions of runs, sessions and shells are
//   registered with it while they live. When the app ends, even by SIGKILL or a crash, the
//   pipe reads end of file and the guardian kills what is still registered, then exits.
//
// PR_SET_PDEATHSIG is not the tie used: it ends only the direct child and not its group or
// session, it fires when the spawning *thread* ends (the runtime's pools and the tests
// start children from short-lived threads), and posix_spawn has no place to set it.
#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/error.hpp"

namespace tamsket::descendants {

// Subreaper, guardian and orphan reaping; call once, before any thread starts. Without it
// (tests) the calls below do nothing.
Result<void> take_charge();

// Registered groups are killed whole, sessions are ended member by member, when the app
// ends. A group is forgotten before its leader is collected, so that its id still belongs
// to it; a session is forgotten once nothing of it is left.
void watch_group(pid_t group);
void forget_group(pid_t group);
void watch_session(pid_t session);
void forget_session(pid_t session);

// A group started for the user's own desktop (the opener: their file manager or browser)
// belongs to them, not to the app: the teardown leaves it running.
void hand_over(pid_t group);

// Children in the app's own group whose name starts with `prefix` end on their own: they
// hold a connection to the app, and when it closes they first write out what they keep
// (the web view's processes: local storage, cookies), which a kill at the teardown loses.
void spare_own_helpers(std::string prefix);

// At the teardown of an app that took charge: kills every child process left (orphans
// adopted as subreaper among them, and what those leave behind in turn) until none is
// alive or `bound` has passed. The guardian, the groups handed over and the helpers spared
// are left.
void end_all(std::chrono::milliseconds bound = std::chrono::seconds(2));

// One line of /proc/PID/stat, as far as it is needed here.
struct ProcessInfo {
  pid_t pid = 0;
  std::string name;  // as the kernel keeps it: at most 15 bytes
  char state = '?';
  pid_t ppid = 0;
  pid_t group = 0;
  pid_t session = 0;
};
// Every process the system shows (those that vanish while being read are skipped).
std::vector<ProcessInfo> list_processes();

// Kills the members of the given sessions that do not lead one, a few passes over, so that
// what a member starts while it is being killed goes too. A session id stays reserved while
// any member lives, so a process leading a session of that number is a newcomer and is
// left alone.
void kill_session_members(std::vector<pid_t> sessions);

}  // namespace tamsket::descendants
