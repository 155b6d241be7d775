/*
 * Starts real programs and checks their output, their exit status and whether processes are left
 * behind. run() does a whole exchange in one call, while spawn() hands out a child that the test
 * polls, kills, waits for or takes streams from. Leftover processes are found through /proc or
 * probed with signal 0, so the tests rely on Linux. The checks on own_children() cover the whole
 * test process, so a child left by one test can make a later one fail.
 */
#include "support/subprocess.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace tamsket::subprocess {
namespace {

namespace fs = std::filesystem;
using tamsket::testing::TempDir;

// Children of this process, with their one-letter /proc state.
std::vector<std::pair<pid_t, char>> own_children() {
  std::vector<std::pair<pid_t, char>> found;
  const std::string me = std::to_string(::getpid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    const auto name = e.path().filename().string();
    // Process folders have names made of digits alone; the other entries in /proc are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may vanish between the listing and this open. Then no line is read, ppid stays
    // empty and the entry is not counted.
    std::ifstream status(e.path() / "status");
    std::string line, ppid;
    char state = '?';
    while (std::getline(status, line)) {
      // In "State:\tS (sleeping)" the label takes indexes 0 to 5 and the tab index 6, so the
      // letter is at 7.
      if (line.rfind("State:", 0) == 0) state = line.size() > 7 ? line[7] : '?';
      if (line.rfind("PPid:", 0) == 0) ppid = line.substr(line.find_first_not_of(" \t", 5));
    }
    if (ppid == me) found.emplace_back(std::stoi(name), state);
  }
  return found;
}

// Polls every 20 ms and looks once more after the deadline, so a child collected during the last
// sleep still counts. Zombies are children too, so success means that they were collected and not
// just that they exited.
bool wait_until_no_children(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (own_children().empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return own_children().empty();
}

TEST(Subprocess, LargeDataThroughCatBothWays) {
  // Input and output far beyond a pipe buffer: writing must interleave with draining.
  std::string input;
  // Counting numbers make the content differ along its length, so a lost or swapped block shows up
  // in the comparison.
  for (int i = 0; input.size() < 1024 * 1024; ++i) input += std::to_string(i) + "\n";
  auto out = run({.argv = {"cat"}}, input);
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_TRUE(out->status.success());
  EXPECT_EQ(out->out, input);
  EXPECT_TRUE(out->err.empty());
}

TEST(Subprocess, BothOutputsFloodAtOnce) {
  // The background job fills stderr while the shell's other command fills stdout. Reading one
  // stream to its end before the other would leave a writer stuck on a full pipe. The final `wait`
  // keeps the shell alive until both are done.
  auto out = run({.argv = {"sh", "-c", "head -c 1048576 /dev/zero >&2 & head -c 1048576 /dev/zero; wait"}});
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->out.size(), 1048576u);
  EXPECT_EQ(out->err.size(), 1048576u);
}

TEST(Subprocess, ExitStatusCases) {
  struct Case {
    const char* script;
    std::optional<int> code;
    std::optional<int> signal;
  };
  // `$$` is the shell's own pid, so it ends by a signal. A status holds either a code or a signal,
  // and the other one stays empty.
  const Case cases[] = {
      {"exit 0", 0, std::nullopt},
      {"exit 3", 3, std::nullopt},
      {"kill -KILL $$", std::nullopt, SIGKILL},
      {"kill -TERM $$", std::nullopt, SIGTERM},
  };
  for (const auto& c : cases) {
    auto out = run({.argv = {"sh", "-c", c.script}});
    ASSERT_TRUE(out) << c.script << ": " << out.error().message;
    EXPECT_EQ(out->status.code, c.code) << c.script;
    EXPECT_EQ(out->status.signal, c.signal) << c.script;
  }
  EXPECT_EQ(describe(ExitStatus{.code = 2}), "exit status 2");
  EXPECT_EQ(describe(ExitStatus{.signal = SIGKILL}), "signal 9 (SIGKILL)");
}

TEST(Subprocess, ExitWithoutReadingInputIsNotAnError) {
  // 100 KiB is more than the usual 64 KiB pipe buffer, so the input can't be written in full to a
  // program that does not read it.
  const std::string input(100 * 1024, 'x');
  for (const char* prog : {"true", "false"}) {
    auto out = run({.argv = {prog}}, input);
    ASSERT_TRUE(out) << prog << ": " << out.error().message;
    EXPECT_EQ(out->status.code, std::string_view(prog) == "true" ? 0 : 1);
  }
  // Reads a little, then closes its input and keeps writing.
  auto out = run({.argv = {"sh", "-c", "head -c 10 >/dev/null; exec 0<&-; echo done"}}, input);
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->out, "done\n");
}

TEST(Subprocess, NoZombieAfterManyRuns) {
  for (int i = 0; i < 200; ++i) {
    auto out = run({.argv = {"true"}}, "abc");
    ASSERT_TRUE(out) << out.error().message;
  }
  for (const auto& [pid, state] : own_children()) ADD_FAILURE() << "child " << pid << " left in state " << state;
}

TEST(Subprocess, DroppedRunningChildIsCollectedNotKilled) {
  TempDir dir;
  const auto marker = dir / "finished";
  {
    // With `sh -c`, the first argument after the script becomes `$0`, which passes the path
    // without quoting it into the script.
    auto child = spawn({.argv = {"sh", "-c", "sleep 0.3; touch \"$0\"", marker.string()},
                        .stdin_mode = Stdio::Null, .stdout_mode = Stdio::Null, .stderr_mode = Stdio::Null});
    ASSERT_TRUE(child) << child.error().message;
  }
  // The child went out of scope while still sleeping, so it has to be collected without a handle.
  EXPECT_TRUE(wait_until_no_children(std::chrono::seconds(30)));
  // The marker is created after the sleep, so it exists only if the child was left to run to its
  // end.
  EXPECT_TRUE(fs::exists(marker)) << "the dropped child was killed";
}

TEST(Subprocess, PollKillAndWait) {
  auto child = spawn({.argv = {"sleep", "100"}});
  ASSERT_TRUE(child) << child.error().message;
  auto polled = child->try_wait();
  ASSERT_TRUE(polled);
  // The outer value says that the query worked; the empty optional inside it says that the child
  // is still running.
  EXPECT_FALSE(polled->has_value());
  auto killed = child->kill_and_wait();
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->signal, SIGKILL);
  EXPECT_TRUE(child->collected());
  // Later questions answer the same status and send nothing.
  auto again = child->try_wait();
  ASSERT_TRUE(again && again->has_value());
  EXPECT_EQ((*again)->signal, SIGKILL);
  EXPECT_TRUE(child->kill_and_wait());

  auto quick = spawn({.argv = {"true"}});
  ASSERT_TRUE(quick);
  auto status = quick->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

TEST(Subprocess, StartFailuresCarryTheOsText) {
  TempDir dir;
  std::ofstream(dir / "plain.txt") << "not a program";
  struct Case {
    Options options;
    std::string text;
  };
  // plain.txt exists but has no execute permission, hence error 13. With a missing working folder
  // the text is the same as for a missing program, although `true` itself exists.
  const Case cases[] = {
      {{.argv = {(dir / "missing").string()}}, "No such file or directory (os error 2)"},
      {{.argv = {(dir / "plain.txt").string()}}, "Permission denied (os error 13)"},
      {{.argv = {"no-such-program-anywhere-xyz"}}, "No such file or directory (os error 2)"},
      {{.argv = {"true"}, .cwd = dir / "nowhere"}, "No such file or directory (os error 2)"},
      {{.argv = {}}, "No program given"},
  };
  for (const auto& c : cases) {
    auto out = run(c.options);
    ASSERT_FALSE(out) << (c.options.argv.empty() ? "" : c.options.argv[0]);
    EXPECT_EQ(out.error().message, c.text);
  }
  // A failed start must not leave a process behind either.
  EXPECT_TRUE(own_children().empty());
}

TEST(Subprocess, WorkingFolderAndEnvironment) {
  TempDir dir;
  ::setenv("TAMSKET_TEST_INHERITED", "kept", 1);
  ::setenv("TAMSKET_TEST_REMOVED", "gone", 1);
  // The child starts from this process's environment with the additions and removals applied.
  // `${...:-none}` prints "none" for a variable that is unset or empty.
  auto out = run({.argv = {"sh", "-c", "pwd; echo $TAMSKET_TEST_INHERITED $TAMSKET_TEST_SET ${TAMSKET_TEST_REMOVED:-none}"},
                  .cwd = dir.path(),
                  .env_set = {{"TAMSKET_TEST_SET", "added"}},
                  .env_remove = {"TAMSKET_TEST_REMOVED"}});
  ASSERT_TRUE(out) << out.error().message;
  // The expected path is resolved first, since the temporary folder may be reached through a
  // symbolic link.
  EXPECT_EQ(out->out, fs::canonical(dir.path()).string() + "\nkept added none\n");

  // `env` replaces the whole environment, so there is no PATH in the child; the program is named
  // by its full path.
  auto exact = run({.argv = {"/usr/bin/env"}, .env = std::vector<std::string>{"ONLY=1"}});
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->out, "ONLY=1\n");
}

TEST(Subprocess, ChildGetsDefaultSigpipeAndOnlyItsStreams) {
  // An ignored signal stays ignored across exec, unlike one with a handler. Ignoring it here first
  // makes the test depend on the default being restored for the child.
  ignore_sigpipe();
  // With SIGPIPE inherited as ignored, `yes` would complain about the broken pipe.
  auto out = run({.argv = {"sh", "-c", "yes | head -c 1 >/dev/null"}});
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_TRUE(out->status.success());
  EXPECT_EQ(out->err, "");

  // A descriptor of ours opened without close-on-exec still does not leak.
  int leaky = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are expected in the child anyway; a leak would go unnoticed if this one
  // were among them.
  ASSERT_GE(leaky, 3);
  auto fds = run({.argv = {"sh", "-c", "ls /proc/$$/fd"}});
  ::close(leaky);
  ASSERT_TRUE(fds) << fds.error().message;
  EXPECT_EQ(fds->out, "0\n1\n2\n");
}

TEST(Subprocess, OutputCapKeepsDrainingAndTimeoutKills) {
  auto capped = run({.argv = {"head", "-c", "1000000", "/dev/zero"}}, {}, {.max_output = 1000});
  ASSERT_TRUE(capped) << capped.error().message;
  // Success shows that the rest of the output was still read. With the pipe closed at 1000 bytes,
  // head would have failed.
  EXPECT_TRUE(capped->status.success());
  EXPECT_EQ(capped->out.size(), 1000u);
  EXPECT_TRUE(capped->out_truncated);
  EXPECT_FALSE(capped->err_truncated);

  auto slow = run({.argv = {"sleep", "60"}}, {}, {.timeout = std::chrono::milliseconds(200)});
  // A timeout is not reported as an error: the result is present, with timed_out set and the
  // signal that ended the program.
  ASSERT_TRUE(slow) << slow.error().message;
  EXPECT_TRUE(slow->timed_out);
  EXPECT_EQ(slow->status.signal, SIGKILL);

  // Outputs closed early, exit late: the bound holds for the exit too.
  auto quiet = run({.argv = {"sh", "-c", "exec >&- 2>&-; sleep 60"}}, {}, {.timeout = std::chrono::milliseconds(200)});
  ASSERT_TRUE(quiet) << quiet.error().message;
  EXPECT_TRUE(quiet->timed_out);

  auto fast = run({.argv = {"echo", "hi"}}, {}, {.timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(fast);
  EXPECT_FALSE(fast->timed_out);
  EXPECT_EQ(fast->out, "hi\n");
}

TEST(Subprocess, StreamsTakenForOtherReaders) {
  auto child = spawn({.argv = {"cat"}});
  ASSERT_TRUE(child);
  auto in = child->take_stdin();
  auto outfd = child->take_stdout();
  // Once a stream is taken, the child no longer reports a descriptor for it, and the taker closes
  // it.
  EXPECT_EQ(child->stdin_fd(), -1);
  ASSERT_EQ(::write(in.get(), "ping\n", 5), 5);
  // cat ends when its input ends. With this end left open, the read loop below would wait forever.
  in.reset();
  std::string got;
  char buf[64];
  ssize_t n;
  while ((n = ::read(outfd.get(), buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, "ping\n");
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

// Killed processes that were not ours are collected by init a moment later.
bool gone(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(Subprocess, AChildLeadsAGroupOfItsOwnOnlyWhenAsked) {
  auto out = run({.argv = {"sh", "-c", "echo $$ $(ps -o pgid= -p $$)"}, .new_process_group = true});
  ASSERT_TRUE(out);
  std::istringstream in(out->out);
  long pid = 0, pgid = 0;
  in >> pid >> pgid;
  // A group leader's group id equals its own pid.
  EXPECT_EQ(pid, pgid);
  auto shared = run({.argv = {"sh", "-c", "ps -o pgid= -p $$"}});
  ASSERT_TRUE(shared);
  EXPECT_EQ(std::stol(shared->out), static_cast<long>(::getpgrp()));
}

TEST(Subprocess, PeekLeavesTheExitedChildForWaitToCollect) {
  auto child = spawn({.argv = {"sh", "-c", "exit 7"}, .stdin_mode = Stdio::Null});
  ASSERT_TRUE(child);
  // wait_exit() reports the status without collecting the child; the wait() further down does that
  // and frees the pid.
  auto status = child->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 7);
  // Still a zombie: its pid (and group id) stay reserved.
  EXPECT_EQ(::kill(child->pid(), 0), 0);
  auto again = child->peek();
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->code, 7);
  auto collected = child->wait();
  ASSERT_TRUE(collected);
  EXPECT_EQ(collected->code, 7);
  EXPECT_TRUE(gone(child->pid()));
}

// A run in a group set: what the program leaves behind ends with it, a timeout ends the
// whole group, and the set's owner can end every run at once.
TEST(Subprocess, RunsInAGroupSetEndWhole) {
  // Shared by the three blocks below through a pointer in the run options. Closing it is lasting,
  // so the block that does so has to come last.
  GroupSet groups;
  {
    // The leftover holds the output pipe; the run still ends when the program does.
    const auto t0 = std::chrono::steady_clock::now();
    // The shell prints the pid of its background job and exits at once, while that job keeps the
    // inherited stdout open.
    auto out = run({.argv = {"sh", "-c", "sleep 60 & echo $!"}}, {}, {.groups = &groups});
    ASSERT_TRUE(out);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    EXPECT_TRUE(out->status.success());
    EXPECT_TRUE(gone(std::stoi(out->out)));
    EXPECT_EQ(groups.size(), 0u);
  }
  {
    // A loaded machine may end the run before the shell has started its leftover; then the
    // limit is doubled until there is a leftover to look for.
    std::string leftover;
    // The limits run 300, 600, 1200 ms and so on up to 19200 ms, at most seven tries, since 38400
    // ms would exceed 20 seconds.
    for (auto limit = std::chrono::milliseconds(300); leftover.empty() && limit <= std::chrono::seconds(20);
         limit *= 2) {
      auto out = run({.argv = {"sh", "-c", "sleep 60 & echo $!; wait"}}, {}, {.timeout = limit, .groups = &groups});
      ASSERT_TRUE(out);
      EXPECT_TRUE(out->timed_out);
      EXPECT_EQ(out->time_limit, limit);
      leftover = out->out;
    }
    ASSERT_FALSE(leftover.empty());
    EXPECT_TRUE(gone(std::stoi(leftover)));
  }
  {
    // Waits until the run has entered the set; closing sooner would test the late start below
    // instead of a running program.
    std::thread closer([&] {
      while (groups.size() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      groups.close_and_kill();
    });
    auto out = run({.argv = {"sh", "-c", "sleep 60"}}, {}, {.groups = &groups});
    // Joined before the ASSERT, because returning from the test with a joinable thread would
    // terminate the process.
    closer.join();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status.signal, SIGKILL);
    EXPECT_TRUE(groups.closed());
    // Once closed, a new run is ended as soon as it starts.
    auto late = run({.argv = {"sh", "-c", "sleep 60"}}, {}, {.groups = &groups});
    // The late run comes back as a result with a signal status and not as a start error.
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status.signal, SIGKILL);
  }
}

}  // namespace
}  // namespace tamsket::subprocess
