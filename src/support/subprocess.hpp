#pragma once
// Child processes started directly (an argument list, never a shell), with piped or closed
// standard streams.
//
// Rules this layer keeps for every child:
// - the app ignores SIGPIPE (a child that stops reading never kills us); children get the
//   default SIGPIPE action and an empty signal mask back;
// - every descriptor of ours is close-on-exec, and the child closes everything above 2, so
//   a child holds only its own three streams;
// - every child is collected by its own pid (never waitpid(-1), which would steal other
//   owners' children). Dropping a `Child` that still runs does not kill it: it is handed to
//   a background reaper that collects it whenever it exits.
//
// Typical uses:
//   auto out = subprocess::run({.argv = {"/usr/bin/clang", "-o", exe, src}});   // to exit
//   auto child = subprocess::spawn({.argv = {exe}});                             // a session
//   write(child->stdin_fd(), ...); child->try_wait(); child->kill_and_wait();
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "support/error.hpp"

namespace tamsket::descendants {
class RunCgroup;
}

namespace tamsket::subprocess {

// An owned file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// What a standard stream of the child is connected to.
enum class Stdio {
  Pipe,     // a pipe whose other end the parent holds
  Null,     // /dev/null
  Inherit,  // the app's own stream
};

struct Options {
  // argv[0] is the program: a path, or a bare name looked up in PATH.
  std::vector<std::string> argv;
  // Working folder; the app's own when empty.
  std::filesystem::path cwd;
  // Variables set (or replaced) on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> env_set;
  // Variables removed from the inherited environment.
  std::vector<std::string> env_remove;
  // When set, the child gets exactly this environment ("NAME=value" entries) instead.
  std::optional<std::vector<std::string>> env;
  Stdio stdin_mode = Stdio::Pipe;
  Stdio stdout_mode = Stdio::Pipe;
  Stdio stderr_mode = Stdio::Pipe;
  // The child leads a session and a process group of its own (its pid is both ids), so
  // that nothing it starts can join the app's group, and where the app has a cgroup of its
  // own it is born in a cgroup of its own below it, so that it and everything it starts end
  // together however they detach.
  bool new_process_group = false;
  // Started for the user's desktop (the opener of a folder or an address, which may become
  // their file manager or browser): it leads a session of its own that the app hands over,
  // born outside the app's cgroup, so neither the guardians nor the teardown end it or
  // anything it starts.
  bool users_own = false;
};

struct ExitStatus {
  std::optional<int> code;    // set when the child exited
  std::optional<int> signal;  // set when a signal ended it
  bool success() const { return code && *code == 0; }
};

// "exit status N" or "signal N (NAME)": how a child ended, for messages.
std::string describe(const ExitStatus& status);

class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child not collected yet is handed to the background reaper; it is not killed.
  ~Child();

  pid_t pid() const { return pid_; }

  // The parent's ends of piped streams (-1 when not piped or already taken).
  int stdin_fd() const { return stdin_.get(); }
  int stdout_fd() const { return stdout_.get(); }
  int stderr_fd() const { return stderr_.get(); }
  // Ownership of the parent's ends moves to the caller (for readers on other threads).
  UniqueFd take_stdin() { return std::move(stdin_); }
  UniqueFd take_stdout() { return std::move(stdout_); }
  UniqueFd take_stderr() { return std::move(stderr_); }

  // Non-waiting poll: the status once the child has ended (collecting it), else nullopt.
  // The same status is answered again on later calls.
  Result<std::optional<ExitStatus>> try_wait();
  // Blocks until the child ends and collects it.
  Result<ExitStatus> wait();
  // Like try_wait and wait, but an exited child stays uncollected (a zombie), so its pid and
  // its group id stay reserved until `wait` collects it.
  Result<std::optional<ExitStatus>> peek();
  Result<ExitStatus> wait_exit();
  // SIGKILL to the child's own pid, then waits until it is collected. A child that already
  // ended is only collected.
  Result<ExitStatus> kill_and_wait();
  // Sends a signal to the child's own pid; does nothing once it is collected.
  Result<void> signal(int signo);
  // For a child started with `new_process_group`: its cgroup ended whole where it has one,
  // else SIGKILL to its whole group and session and to what their members started elsewhere
  // (a session of its own, say), also while the leader is an uncollected zombie, whose ids
  // cannot be reused yet; then waits until the leader is collected. Without a group of its
  // own it is `kill_and_wait`.
  Result<ExitStatus> kill_group_and_wait();
  // SIGKILL to the child's group and what its members started elsewhere, without waiting;
  // nothing once the leader is collected.
  void kill_group();
  bool leads_group() const { return group_; }

  bool collected() const { return status_.has_value(); }

 private:
  friend Result<Child> spawn(const Options& options);
  Child() = default;

  pid_t pid_ = -1;
  bool group_ = false;
  // The run's own cgroup, where it has one.
  std::shared_ptr<descendants::RunCgroup> cgroup_;
  std::optional<ExitStatus> status_;
  UniqueFd stdin_, stdout_, stderr_;
};

// Starts the program. Fails with the OS error text when it cannot be started (missing,
// not executable, bad working folder).
Result<Child> spawn(const Options& options);

// Process groups that must end with their owner: the owner closes the set when it goes
// away, which kills every group in it, and a group added after that is killed at once.
// Members are removed before their leader is collected, so a group id here always belongs
// to a live (or zombie) leader and never to a reused pid.
class GroupSet {
 public:
  GroupSet() = default;
  GroupSet(const GroupSet&) = delete;
  GroupSet& operator=(const GroupSet&) = delete;

  // False when the set is closed; the group has then been killed.
  bool add(pid_t group);
  void remove(pid_t group);
  // Kills every group and refuses new ones from now on.
  void close_and_kill();
  bool closed() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<pid_t> groups_;
  bool closed_ = false;
};

struct RunLimits {
  // Bytes kept of each output stream; the rest is read and dropped so the child never blocks.
  std::size_t max_output = 64 * 1024 * 1024;
  // When set, a child still running after this long is killed and collected.
  std::optional<std::chrono::milliseconds> timeout;
  // When set, the child leads a process group of its own that is registered here while it
  // runs; once the child has ended, whatever it left running in its group is killed, so
  // that a leftover process holding the output pipes cannot keep the run open.
  GroupSet* groups = nullptr;
  // With `groups`: a second set the group is registered in while it runs (one that a Stop
  // closes); a set already closed ends the child at once.
  GroupSet* stop = nullptr;
};

struct Output {
  ExitStatus status;
  std::string out;  // standard output bytes as written
  std::string err;  // standard error bytes as written
  bool out_truncated = false;
  bool err_truncated = false;
  bool timed_out = false;
  // The time bound the run had (zero: none).
  std::chrono::milliseconds time_limit{0};
};

// Runs to exit: writes `input` to the child's standard input (then closes it) while
// draining both outputs, so no size of input or output can deadlock. A child that exits or
// closes its input without reading all of it is not an error. Stream modes from `options`
// are honoured; piped outputs are captured.
Result<Output> run(const Options& options, std::string_view input = {}, const RunLimits& limits = {});

// Makes the app ignore SIGPIPE; called by spawn, safe to call any number of times.
void ignore_sigpipe();

}  // namespace tamsket::subprocess
