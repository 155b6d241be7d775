#include "modules/pty_terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <future>
#include <regex>

#include <gtest/gtest.h>

#include "exec/event_log.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::TempDir;

const std::string kReady = "\xE2\x9C\x85 Terminal session established and ready for commands.\r\n";
const std::string kClosedOk = "\r\n\xF0\x9F\x92\xA5 Terminal session closed: Process exited normally\r\n";
const std::string kClosedError = "\r\n\xF0\x9F\x92\xA5 Terminal session closed: Process exited with error\r\n";

PtyOptions sh(const std::string& script, std::chrono::milliseconds grace = 2000ms) {
  return PtyOptions{ShellCommand{"/bin/sh", {"-c", script}}, grace};
}

// (data, output_type) of one session's events.
using Events = std::vector<testing::LoggedEvent>;

std::vector<std::pair<std::string, std::string>> outputs(const Events& events, const std::string& id) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : EventLog::payloads(events, "terminal-output", id))
    out.emplace_back(p.at("data").get<std::string>(), p.at("output_type").get<std::string>());
  return out;
}

std::vector<std::pair<std::string, std::string>> outputs(const EventLog& log, const std::string& id) {
  return outputs(log.events(), id);
}

bool closed(const Events& events, const std::string& id) {
  for (const auto& [data, type] : outputs(events, id))
    if (type == "Error") return true;
  return false;
}

bool wait_closed(const EventLog& log, const std::string& id, std::chrono::milliseconds timeout = 30s) {
  return log.wait_for([&](const Events& ev) { return closed(ev, id); }, timeout);
}

std::string all_stdout(const Events& events, const std::string& id) {
  std::string s;
  for (const auto& [data, type] : outputs(events, id))
    if (type == "Stdout") s += data;
  return s;
}

std::string all_stdout(const EventLog& log, const std::string& id) { return all_stdout(log.events(), id); }

TEST(PtyManager, SessionIdIsAUuidAndListed) {
  EventLog log;
  PtyManager pty(log.app(), sh("read x"));
  auto id = pty.create_session();
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << *id;
  EXPECT_EQ(pty.list_sessions(), std::vector<std::string>{*id});
  auto second = pty.create_session();
  ASSERT_TRUE(second);
  auto ids = pty.list_sessions();
  std::sort(ids.begin(), ids.end());
  auto expected = std::vector<std::string>{*id, *second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

TEST(PtyManager, EchoThroughTheTerminal) {
  EventLog log;
  PtyManager pty(log.app(), sh("read line; echo \"got:$line\""));
  auto id = pty.create_session();
  ASSERT_TRUE(id) << id.error().message;
  ASSERT_TRUE(pty.write_to_session(*id, "abc\n"));
  ASSERT_TRUE(wait_closed(log, *id));
  // The terminal echoes the typed line first; the ready message follows the first line.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"abc\r\n", "Stdout"}, {kReady, "Success"}, {"got:abc\r\n", "Stdout"}, {kClosedOk, "Error"}};
  EXPECT_EQ(outputs(log, *id), expected);
  // The session stays listed after its shell ended, and writes to it fail.
  EXPECT_EQ(pty.list_sessions(), std::vector<std::string>{*id});
  auto late = pty.write_to_session(*id, "x\n");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "Input/output error (os error 5)");
}

TEST(PtyManager, TerminalShapeAndEnvironment) {
  EventLog log;
  PtyManager pty(log.app(), sh("stty size; echo \"$TERM $COLORTERM\"; pwd"));
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  ASSERT_TRUE(wait_closed(log, *id));
  const auto cwd = std::filesystem::current_path().string();
  EXPECT_EQ(all_stdout(log, *id), "30 120\r\nxterm-256color truecolor\r\n" + cwd + "\r\n");
}

TEST(PtyManager, ABashOrZshShellGetsThePromptAndIsInteractive) {
  TempDir t;
  const auto shell = t / "fakebash";
  std::filesystem::create_symlink("/bin/sh", shell);
  EventLog log;
  PtyManager pty(log.app(), PtyOptions{ShellCommand{shell.string(), {"-c", "printf '%s|%s\\n' \"$PS1\" \"$0\""}}, 2000ms});
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  ASSERT_TRUE(wait_closed(log, *id));
  const std::string ps1 = R"(\[\033[1;32m\]IDE-Terminal\[\033[0m\] $ )";
  EXPECT_EQ(ps1.size(), 40u);
  EXPECT_EQ(all_stdout(log, *id), ps1 + "|-i\r\n");
}

TEST(PtyManager, LinesAreDecodedLossilyAndFiltered) {
  EventLog log;
  // An invalid byte, a character whose bytes come in two writes, blank and banner lines,
  // and a last piece without a line feed.
  PtyManager pty(log.app(), sh("printf '   \\n'; printf 'ok\\377\\n'; printf '\\303'; sleep 0.1; printf '\\251 end\\n';"
                               " printf 'Windows Terminal Ready\\n\\t\\n(c) Microsoft Corporation x\\n'; printf 'tail'"));
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  ASSERT_TRUE(wait_closed(log, *id));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {kReady, "Success"},  // the first line was blank: dropped, but it still brings the ready message
      {"ok\xEF\xBF\xBD\r\n", "Stdout"},
      {"\xC3\xA9 end\r\n", "Stdout"},
      {"tail", "Stdout"},
      {kClosedOk, "Error"}};
  EXPECT_EQ(outputs(log, *id), expected);
}

TEST(PtyManager, ClosingMessageFollowsTheExitStatus) {
  struct Case {
    const char* script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"exit 0", kClosedOk},
      {"false; exit", kClosedError},
      {"exit 3", kClosedError},
      {"kill -TERM $$", kClosedError},
  };
  for (const auto& c : cases) {
    EventLog log;
    PtyManager pty(log.app(), sh(c.script));
    auto id = pty.create_session();
    ASSERT_TRUE(id);
    ASSERT_TRUE(wait_closed(log, *id)) << c.script;
    // No line was ever printed, so no ready message either.
    const std::vector<std::pair<std::string, std::string>> expected = {{c.message, "Error"}};
    EXPECT_EQ(outputs(log, *id), expected) << c.script;
  }
}

TEST(PtyManager, TerminateEndsTheShellInput) {
  EventLog log;
  PtyManager pty(log.app(), sh("echo start; cat; echo done"));
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return outputs(ev, *id).size() >= 2; }));
  pty.terminate_session(*id);
  EXPECT_TRUE(pty.list_sessions().empty());
  ASSERT_TRUE(wait_closed(log, *id));
  // cat got the line feed and end of input; the shell went on and ended by itself.
  // (The echoed line feed and the one cat passed on are blank lines: not delivered.)
  EXPECT_EQ(all_stdout(log, *id), "start\r\ndone\r\n");
  EXPECT_EQ(outputs(log, *id).back().first, kClosedOk);

  auto after = pty.write_to_session(*id, "ls\r");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, "Session not found: " + *id);
}

TEST(PtyManager, TerminateOfUnknownIdChangesNothing) {
  EventLog log;
  PtyManager pty(log.app(), sh("read x"));
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  pty.terminate_session("no-such-session");
  pty.terminate_session(*id + " ");
  EXPECT_EQ(pty.list_sessions(), std::vector<std::string>{*id});
  auto w = pty.write_to_session("no-such-session", "x");
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message, "Session not found: no-such-session");
}

TEST(PtyManager, ShellThatIgnoresEndOfInputIsEndedAfterTheGrace) {
  struct Case {
    const char* script;
  };
  // One ends on hang-up; the other ignores it too and is killed.
  for (const char* script : {"while :; do sleep 0.05; done", "trap '' HUP; while :; do sleep 0.05; done"}) {
    EventLog log;
    PtyManager pty(log.app(), sh(script, 200ms));
    auto id = pty.create_session();
    ASSERT_TRUE(id);
    pty.terminate_session(*id);
    ASSERT_TRUE(wait_closed(log, *id)) << script;
    EXPECT_EQ(outputs(log, *id).back().first, kClosedError) << script;
  }
}

TEST(PtyManager, ABlockedWriteHoldsUpNoOtherCommand) {
  EventLog log;
  // Without line editing the terminal's input queue fills up and holds further bytes back.
  PtyManager pty(log.app(), sh("stty raw -echo; echo ready; exec sleep 60"));
  auto id = pty.create_session();
  ASSERT_TRUE(id);
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !all_stdout(ev, *id).empty(); }));
  // Far more than the terminal's input queue takes while nobody reads.
  auto blocked = std::async(std::launch::async, [&] { return pty.write_to_session(*id, std::string(512 * 1024, 'x')); });
  ASSERT_EQ(blocked.wait_for(300ms), std::future_status::timeout);
  // A second write queues behind it without blocking its caller's lock.
  auto second = pty.queue_write(*id, "y");
  ASSERT_TRUE(second);
  EXPECT_EQ(pty.list_sessions(), std::vector<std::string>{*id});
  auto other = pty.create_session();
  ASSERT_TRUE(other);
  pty.terminate_session(*id);
  auto first_result = blocked.get();
  ASSERT_FALSE(first_result);
  EXPECT_EQ(first_result.error().message, "Session not found: " + *id);
  auto second_result = second->wait();
  ASSERT_FALSE(second_result);
  EXPECT_EQ(second_result.error().message, "Session not found: " + *id);
  EXPECT_TRUE(wait_closed(log, *id));
}

TEST(PtyManager, StartFailureRegistersNothing) {
  EventLog log;
  PtyManager pty(log.app(), PtyOptions{ShellCommand{"/nonexistent/shell", {}}, 2000ms});
  auto id = pty.create_session();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().message, "No such file or directory (os error 2)");
  EXPECT_TRUE(pty.list_sessions().empty());
}

TEST(PtyManager, DestructionEndsRunningShells) {
  EventLog log;
  pid_t pid = 0;
  {
    PtyManager pty(log.app(), sh("echo $$; trap '' HUP; exec sleep 600"));
    auto id = pty.create_session();
    ASSERT_TRUE(id);
    ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !all_stdout(ev, *id).empty(); }));
    pid = std::stoi(all_stdout(log, *id));
  }
  // Reaped, not merely signalled: the pid no longer names a process of ours.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(PtyManager, PathUnsetEndsWithTheHomeFolders) {
  TempDir home;
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("PATH");
  EventLog log;
  PtyManager pty(log.app(), sh("echo \"$PATH\""));
  auto id = pty.create_session();
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(id);
  ASSERT_TRUE(wait_closed(log, *id));
  EXPECT_EQ(all_stdout(log, *id), "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/snap/bin:" + home.path().string() +
                                      "/.local/bin:" + home.path().string() + "/.npm-global/bin\r\n");
}

}  // namespace
}  // namespace tamsket

namespace tamsket {
namespace {

// A descriptor of the program that is not close-on-exec (opened by some library, say)
// never reaches the shell: it holds its terminal on 0-2 and nothing else of ours.
TEST(PtyManager, TheShellHoldsOnlyItsThreeStreams) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  EventLog log;
  PtyManager pty(log.app(), sh("ls /proc/$$/fd; read x"));
  auto id = pty.create_session();
  ::close(leaked);
  ASSERT_TRUE(id);
  // The listing runs in a child of the shell, which holds what the shell holds, plus the
  // descriptor ls opens on the folder to read it.
  ASSERT_TRUE(log.wait_for([&](const Events& ev) {
    const auto text = all_stdout(ev, *id);
    return text.find("2\r\n") != std::string::npos || text.find("2 ") != std::string::npos;
  }));
  std::istringstream listing(all_stdout(log, *id));
  std::vector<int> fds;
  for (std::string word; listing >> word;) fds.push_back(std::stoi(word));
  std::sort(fds.begin(), fds.end());
  ASSERT_GE(fds.size(), 3u);
  EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + 3), (std::vector<int>{0, 1, 2}));
  // Beyond 0-2 at most the one ls opened itself, and never the program's descriptor.
  EXPECT_LE(fds.size(), 4u);
  pty.terminate_session(*id);
}

// What a terminal's shell started ends with the app: a background job, and a process the
// shell left behind when it exited before the app did.
TEST(PtyManager, NothingAShellStartedOutlivesTheManager) {
  EventLog log;
  std::vector<pid_t> left;
  {
    PtyManager pty(log.app(), sh("sleep 60 & echo \"$!\"; read x"));
    auto running = pty.create_session();
    ASSERT_TRUE(running);
    PtyManager early(log.app(), sh("sleep 60 & echo \"$!\"; exit 0"));
    auto ended = early.create_session();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(wait_closed(log, *ended));
    for (const auto& id : {*running, *ended}) {
      ASSERT_TRUE(log.wait_for([&](const Events& ev) { return all_stdout(ev, id).find('\n') != std::string::npos; }));
      left.push_back(std::stoi(all_stdout(log, id)));
      EXPECT_EQ(::kill(left.back(), 0), 0);
    }
  }
  const auto until = std::chrono::steady_clock::now() + 5s;
  const auto gone = [](pid_t p) { return ::kill(p, 0) != 0 && errno == ESRCH; };
  while (!std::all_of(left.begin(), left.end(), gone) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  for (pid_t p : left) EXPECT_TRUE(gone(p)) << p;
}

}  // namespace
}  // namespace tamsket
