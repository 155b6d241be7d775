/*
 * Runs real child programs through ProcessManager and checks what reaches the event log: pieces of
 * text typed stdout or stderr, and an exit event carrying the code. The usual path is to spawn
 * under a session id, wait until the log meets a condition, then compare the recorded events.
 * Events arrive asynchronously, so waiting on the log is what orders the steps, while the longer
 * fixed sleeps give an unwanted event time to show up. The log is declared before the manager and
 * is therefore destroyed after it, so it is still there while the manager shuts down.
 */
#include "modules/process_manager.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sstream>
#include <thread>
#include <fstream>
#include <future>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "exec/event_log.hpp"

namespace tamsket {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using Events = std::vector<testing::LoggedEvent>;

// An event reduced to type and text, so that a whole expected sequence can be written as a literal
// and compared in one go.
struct Out {
  std::string type, data;
  bool operator==(const Out&) const = default;
};
// Dumping the text as JSON makes line feeds visible as escapes in a failure message.
std::ostream& operator<<(std::ostream& os, const Out& o) { return os << o.type << ":" << Json(o.data).dump(); }

// Keeps the log order across output types, because tests rely on positions such as the exit coming
// last. Wait predicates use this overload on the list they are handed instead of going back to the
// log.
std::vector<Out> outputs(const Events& events, const std::string& id) {
  std::vector<Out> out;
  for (const auto& p : EventLog::payloads(events, "process-output", id))
    out.push_back({p.at("output_type").get<std::string>(), p.at("data").get<std::string>()});
  return out;
}
std::vector<Out> outputs(const EventLog& log, const std::string& id) { return outputs(log.events(), id); }

// Looks at the whole list and not just its end, since a child that outlives the program can still
// write after the exit event.
bool has_exit(const Events& events, const std::string& id) {
  for (const auto& o : outputs(events, id))
    if (o.type == "exit") return true;
  return false;
}
bool wait_exit(const EventLog& log, const std::string& id) {
  return log.wait_for([&](const Events& ev) { return has_exit(ev, id); });
}
// A line may be split over several events, so predicates search the joined text rather than a
// single event.
std::string joined_in(const Events& events, const std::string& id) {
  std::string s;
  for (const auto& o : outputs(events, id))
    if (o.type == "stdout") s += o.data;
  return s;
}
std::string joined(const EventLog& log, const std::string& id, const std::string& type) {
  std::string s;
  for (const auto& o : outputs(log, id))
    if (o.type == type) s += o.data;
  return s;
}

// The script's shell is the spawned program. Where a script uses exec, the new program takes over
// the shell's pid, so a pid printed earlier with $$ stays valid for it.
Result<void> sh(ProcessManager& pm, const std::string& id, const std::string& script) {
  return pm.spawn_process(id, "/bin/sh", {"-c", script});
}

// Compares raw text, because comparing parsed objects might hide a change in key order.
TEST(ProcessOutput, WrittenWithKeysInDeclaredOrder) {
  EXPECT_EQ(to_json_text(ProcessOutput{"s", "stdout", "a\n"}.to_json()),
            R"({"session_id":"s","output_type":"stdout","data":"a\n"})");
}

TEST(ProcessManager, AWordAndLineFeedIsOneEvent) {
  EventLog log;
  ProcessManager pm(log.app());
  // The read holds the program back, so the first event can be checked before later output exists.
  ASSERT_TRUE(sh(pm, "s1", "echo hello; read x; echo \"got $x\"; printf 'a\\nb'"));
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "s1").empty(); }));
  EXPECT_EQ(outputs(log, "s1"), (std::vector<Out>{{"stdout", "hello\n"}}));
  ASSERT_TRUE(pm.write_to_process("s1", "there\n"));
  ASSERT_TRUE(wait_exit(log, "s1"));
  auto out = outputs(log, "s1");
  // Guards the index out.size() - 2 below. The reply and the printf text may arrive merged or
  // apart, giving three or four events, so the content is compared joined.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(joined(log, "s1", "stdout"), "hello\ngot there\na\nb");
  // The character after a line feed in the same write is not held back in an event of its own.
  EXPECT_TRUE(out[out.size() - 2].data.ends_with("a\nb")) << out[out.size() - 2];
  EXPECT_EQ(out.back(), (Out{"exit", "Process exited with code: 0\n"}));
  // Runs right after the exit event was seen, so a session has to be out of the table by the time
  // that event is logged.
  EXPECT_TRUE(pm.session_ids().empty());
}

TEST(ProcessManager, APromptWithoutLineFeedArrivesWhileTheProgramWaits) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(sh(pm, "p", "printf 'Name? '; read n; echo \"Hi $n\""));
  // The program is blocked reading: only the quiet-time flush can deliver the prompt.
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "p").empty(); }));
  EXPECT_EQ(outputs(log, "p"), (std::vector<Out>{{"stdout", "Name? "}}));
  ASSERT_TRUE(pm.write_to_process("p", "Ada\n"));
  ASSERT_TRUE(wait_exit(log, "p"));
  EXPECT_EQ(joined(log, "p", "stdout"), "Name? Hi Ada\n");
}

TEST(ProcessManager, ABurstWithoutLineFeedIsOneEvent) {
  EventLog log;
  ProcessManager pm(log.app());
  // One write of 5,000 bytes, then silence.
  ASSERT_TRUE(pm.spawn_process("b", "/usr/bin/env",
                               {"python3", "-c", "import os,time; os.write(1, b'x'*5000); time.sleep(0.3)"}));
  // The program sleeps 0.3 s after its write, so the quiet spell begins while the pipe is still
  // open.
  ASSERT_TRUE(wait_exit(log, "b"));
  auto out = outputs(log, "b");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (Out{"stdout", std::string(5000, 'x')}));
  EXPECT_EQ(out[1].type, "exit");
}

TEST(ProcessManager, LargeOutputIsCutIntoBoundedEventsAndArrivesWhole) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(pm.spawn_process("big", "/usr/bin/env",
                               {"python3", "-c", "import sys; sys.stdout.write('y'*300000); sys.stderr.write('e'*70000)"}));
  ASSERT_TRUE(wait_exit(log, "big"));
  auto out = outputs(log, "big");
  // With this limit the 300,000 bytes need at least 25 events, as 24 * 12288 is 294,912. The
  // streams may interleave, so they are joined separately below.
  for (const auto& o : out) EXPECT_LE(o.data.size(), 12288u);
  EXPECT_EQ(joined(log, "big", "stdout"), std::string(300000, 'y'));
  EXPECT_EQ(joined(log, "big", "stderr"), std::string(70000, 'e'));
  // The exit follows the last output of both streams.
  EXPECT_EQ(out.back().type, "exit");
}

TEST(ProcessManager, Utf8AcrossReadsStaysWholeAndBadBytesAreReplaced) {
  EventLog log;
  ProcessManager pm(log.app());
  // The two bytes of é come 100 ms apart; 0xE9 alone is no UTF-8.
  ASSERT_TRUE(sh(pm, "u", "printf 'caf\\303'; sleep 0.1; printf '\\251\\n'; printf '\\351\\n' >&2"));
  ASSERT_TRUE(wait_exit(log, "u"));
  // Octal 303 and 251 are C3 and A9. The first byte has to be held over until the second arrives;
  // "caf" may be delivered earlier by itself, which is why the pieces are joined.
  EXPECT_EQ(joined(log, "u", "stdout"), "caf\xC3\xA9\n");
  EXPECT_EQ(joined(log, "u", "stderr"), "\xEF\xBF\xBD\n");
  for (const auto& o : outputs(log, "u")) EXPECT_NE(o.data, "caf\xEF\xBF\xBD");
}

TEST(ProcessManager, ExitCodes) {
  // A program killed by a signal has no exit code of its own and is reported as -1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"exit 0", "Process exited with code: 0\n"},
      {"exit 3", "Process exited with code: 3\n"},
      {"kill -KILL $$", "Process exited with code: -1\n"},
  };
  EventLog log;
  ProcessManager pm(log.app());
  // The programs are started before the first wait, so their events may mix in the log and have to
  // be told apart by id.
  for (std::size_t i = 0; i < cases.size(); ++i)
    ASSERT_TRUE(sh(pm, "e" + std::to_string(i), cases[i].first));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto id = "e" + std::to_string(i);
    ASSERT_TRUE(wait_exit(log, id));
    EXPECT_EQ(outputs(log, id), (std::vector<Out>{{"exit", cases[i].second}})) << cases[i].first;
  }
}

TEST(ProcessManager, TerminateKillsWithoutExitEvent) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(sh(pm, "t", "echo before; exec sleep 60"));
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "t").empty(); }));
  ASSERT_TRUE(pm.terminate_process("t"));
  // The session is out of the table once terminate_process returns, so a second stop and a later
  // write both report it as not found.
  auto again = pm.terminate_process("t");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "Process session not found: t");
  auto input = pm.write_to_process("t", "x\n");
  ASSERT_FALSE(input);
  EXPECT_EQ(input.error().message, "Process session not found: t");
  // Several exit checks later there is still no exit event.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(outputs(log, "t"), (std::vector<Out>{{"stdout", "before\n"}}));
}

TEST(ProcessManager, InputToAnEndedSession) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(sh(pm, "done", "true"));
  ASSERT_TRUE(wait_exit(log, "done"));
  // A program that ended by itself leaves the same state as a stopped one: both calls report not
  // found.
  auto r = pm.write_to_process("done", "late\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Process session not found: done");
  auto t = pm.terminate_process("done");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message, "Process session not found: done");
}

TEST(ProcessManager, AFailedWriteLeavesStdinGoneForGood) {
  EventLog log;
  ProcessManager pm(log.app());
  // The program closes its input and keeps running.
  ASSERT_TRUE(sh(pm, "c", "exec 0<&-; echo closed; exec sleep 60"));
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "c").empty(); }));
  // The echo comes after the shell closed its input, so having seen it proves the pipe has no
  // reader left. The write must come back as an error, which also requires that SIGPIPE does not
  // end this process.
  auto first = pm.write_to_process("c", "x\n");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "Failed to write to stdin: Broken pipe (os error 32)");
  // The failed write gave up stdin, hence the different message. The session itself stays
  // registered, as the successful stop below shows.
  auto second = pm.write_to_process("c", "x\n");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "Process stdin not available");
  EXPECT_TRUE(pm.terminate_process("c"));
}

TEST(ProcessManager, LargeInputToASlowReaderCompletes) {
  EventLog log;
  ProcessManager pm(log.app());
  // The count is 1 << 20 bytes plus the line feed, 1,048,577. Because head stops at exactly that
  // number, the pipeline ends without stdin being closed.
  ASSERT_TRUE(sh(pm, "slow", "sleep 0.3; head -c 1048577 | wc -c"));
  // Far more than a pipe holds: the send returns once the program has read it all.
  ASSERT_TRUE(pm.write_to_process("slow", std::string(1 << 20, 'z') + "\n"));
  ASSERT_TRUE(wait_exit(log, "slow"));
  EXPECT_EQ(joined(log, "slow", "stdout"), "1048577\n");
}

TEST(ProcessManager, ASendBlockedOnAProgramThatDoesNotReadFailsOnTerminate) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(sh(pm, "nr", "exec sleep 60"));
  // Sent from another thread because 1 MiB exceeds the default pipe capacity and the program does
  // not read, so the call blocks.
  auto pending = std::async(std::launch::async, [&] { return pm.write_to_process("nr", std::string(1 << 20, 'q')); });
  ASSERT_EQ(pending.wait_for(300ms), std::future_status::timeout);
  // The table is free while the send waits.
  auto concurrent = pm.write_to_process("nr", "x\n");
  // The waiting send holds stdin, so a second writer is refused at once instead of being queued
  // behind it.
  ASSERT_FALSE(concurrent);
  EXPECT_EQ(concurrent.error().message, "Process stdin not available");
  ASSERT_TRUE(pm.terminate_process("nr"));
  // Killing the program closes the read end, which wakes the blocked write with a broken pipe.
  // Without that wake-up this get() would keep waiting.
  auto r = pending.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Failed to write to stdin: Broken pipe (os error 32)");
}

TEST(ProcessManager, OutputOfAProcessThatOutlivesTheProgramFollowsTheExit) {
  EventLog log;
  ProcessManager pm(log.app());
  // The background subshell inherits the output pipe and keeps it open for about three seconds
  // after the main shell ends. The exit event must not wait for end of file.
  ASSERT_TRUE(sh(pm, "g", "(sleep 3; echo late) & echo early"));
  ASSERT_TRUE(log.wait_for([&](const Events& ev) {
    auto o = outputs(ev, "g");
    return !o.empty() && o.back().data == "late\n";
  }));
  EXPECT_EQ(outputs(log, "g"), (std::vector<Out>{{"stdout", "early\n"},
                                                 {"exit", "Process exited with code: 0\n"},
                                                 {"stdout", "late\n"}}));
}

TEST(ProcessManager, ReplacingASessionKillsTheEarlierProgram) {
  EventLog log;
  ProcessManager pm(log.app());
  ASSERT_TRUE(sh(pm, "r", "echo $$; exec sleep 60"));
  ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "r").empty(); }));
  // The pid printed by the shell is also the pid of the sleep that replaces it, and stoi stops at
  // the line feed.
  const pid_t first = std::stoi(outputs(log, "r")[0].data);
  ASSERT_TRUE(sh(pm, "r", "read x; echo \"second $x\"; exit 4"));
  // Killed at once, collected once its pipes have closed.
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (::kill(first, 0) == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  // Signal 0 delivers nothing but still succeeds for a dead process that has not been collected,
  // so a failure here means the earlier program was reaped too.
  EXPECT_NE(::kill(first, 0), 0);
  ASSERT_TRUE(pm.write_to_process("r", "run\n"));
  ASSERT_TRUE(wait_exit(log, "r"));
  // Leaves time for a stray exit event of the replaced program, which the count below would catch.
  std::this_thread::sleep_for(300ms);
  auto out = outputs(log, "r");
  int exits = 0;
  for (const auto& o : out) exits += o.type == "exit";
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(out.back(), (Out{"exit", "Process exited with code: 4\n"}));
  // Both programs log under the same id, so the expected text starts with the pid line of the
  // first one.
  EXPECT_EQ(joined(log, "r", "stdout"), outputs(log, "r")[0].data + "second run\n");
}

TEST(ProcessManager, StartFailureRegistersNothing) {
  EventLog log;
  ProcessManager pm(log.app());
  // The failed start is reported by spawn_process itself, not by a later event, and the id must
  // not stay in the table.
  auto r = pm.spawn_process("x", "/nonexistent/program", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Failed to spawn process: No such file or directory (os error 2)");
  EXPECT_TRUE(pm.session_ids().empty());
}

TEST(ProcessManager, DestructionKillsSessionProgramsAndStopsMonitors) {
  EventLog log;
  // Declared outside the block so the pid can still be checked after the manager is destroyed.
  pid_t pid;
  {
    ProcessManager pm(log.app());
    ASSERT_TRUE(sh(pm, "d", "echo $$; exec sleep 60"));
    ASSERT_TRUE(log.wait_for([&](const Events& ev) { return !outputs(ev, "d").empty(); }));
    pid = std::stoi(outputs(log, "d")[0].data);
  }
  // There is no polling here: the destructor has to kill and collect the program before it
  // returns, since an uncollected one would still answer signal 0.
  EXPECT_NE(::kill(pid, 0), 0);
  // Nothing left for anyone to collect.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace tamsket

namespace tamsket {
namespace {

// Requires ESRCH because kill can also fail with EPERM, which means the process exists. A dead but
// uncollected process does not count as gone.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
// Ended, even if whoever adopted it has not collected it yet.
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  // No readable stat entry means the process has already been collected.
  if (!std::getline(in, stat)) return true;
  // The state letter follows the program name, which stands in parentheses and may itself contain
  // one. Searching from the end handles this: in "12 (a) b) Z" the last parenthesis is the one
  // after b, and two characters on is Z.
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// Line feeds count as spacing, so "41 42 43\n" gives three pids; reading stops at the first text
// that is not a number.
std::vector<pid_t> pids_in(const std::string& text) {
  std::vector<pid_t> pids;
  std::istringstream in(text);
  for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
  return pids;
}

// Whatever a session program started ends with the app: the children of a running program,
// and the leftovers of a program that already exited or was terminated while they hold its
// pipes. (The leftovers are not this test process's children: they go to init once their
// parent shell is gone, so only their absence can be checked.)
TEST(ProcessManager, NothingASessionStartedOutlivesTheManager) {
  EventLog log;
  std::vector<pid_t> started;
  {
    ProcessManager pm(log.app());
    ASSERT_TRUE(sh(pm, "running", "sleep 60 & a=$!; sleep 60 & echo \"$a $! $$\"; wait"));
    ASSERT_TRUE(sh(pm, "exited", "sleep 60 & echo \"$! $$\"; exit 0"));
    ASSERT_TRUE(sh(pm, "terminated", "sleep 60 & echo \"$! $$\"; exec sleep 60"));
    // Waits for the line feed, so that a pid line cut in the middle is not parsed.
    for (const char* id : {"running", "exited", "terminated"})
      ASSERT_TRUE(log.wait_for([&](const Events& ev) { return joined_in(ev, id).find('\n') != std::string::npos; }))
          << id;
    ASSERT_TRUE(pm.terminate_process("terminated"));
    // The exited program is reported; its leftover still holds the pipes.
    ASSERT_TRUE(wait_exit(log, "exited"));
    for (const char* id : {"running", "exited", "terminated"}) {
      auto pids = pids_in(joined(log, id, "stdout"));
      started.insert(started.end(), pids.begin(), pids.end());
    }
    // The pids sit in start order: 0 to 2 are the two children and the shell of "running", 3 and 4
    // the leftover and shell of "exited", 5 and 6 the leftover and main program of "terminated".
    ASSERT_EQ(started.size(), 7u);
    for (pid_t p : {started[0], started[1], started[3]}) EXPECT_FALSE(gone(p)) << p;
    // Stop ended the terminated program's group at once.
    for (pid_t p : {started[5], started[6]}) EXPECT_TRUE(ended(p)) << p;
  }
  const auto until = std::chrono::steady_clock::now() + 5s;
  // Polls because init collects the orphans in its own time. The 5 s limit is far below the 60 s
  // sleeps, so they cannot pass by simply running out.
  const auto all_gone = [&] { return std::all_of(started.begin(), started.end(), gone); };
  while (!all_gone() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  for (pid_t p : started) EXPECT_TRUE(gone(p)) << p;
}

// Stop ends the program's whole group and what its members started elsewhere: a child
// that listens on a port, and a grandchild that left for a session of its own.
TEST(ProcessManager, StopOfASessionWhoseChildListensOnAPortFreesThePort) {
  EventLog log;
  ProcessManager pm(log.app());
  // Port 0 lets the kernel pick a free port, which the child prints with its pid. The parent
  // closes its copy of the socket, but the child and the grandchild keep theirs, so the port
  // becomes free only when both have ended.
  const std::string server =
      "import os, socket, time\n"
      "s = socket.socket()\n"
      "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
      "s.bind(('127.0.0.1', int(os.environ.get('PORT', '0'))))\n"
      "s.listen()\n"
      "if os.fork() == 0:\n"
      "    if os.fork() == 0:\n"
      "        os.setsid()\n"
      "        time.sleep(600)\n"
      "    print('PORT', s.getsockname()[1], os.getpid(), flush=True)\n"
      "    time.sleep(600)\n"
      "s.close()\n"
      "time.sleep(600)\n";
  ASSERT_TRUE(pm.spawn_process("first", "python3", {"-c", server}));
  std::string port, child;
  // The predicate also fills port and child, and their values from the successful check are used
  // below.
  ASSERT_TRUE(log.wait_for([&](const Events& ev) {
    std::istringstream in(joined_in(ev, "first"));
    std::string word;
    return in >> word >> port >> child && word == "PORT";
  })) << joined(log, "first", "stdout");
  ASSERT_TRUE(pm.terminate_process("first"));
  EXPECT_TRUE(ended(static_cast<pid_t>(std::stol(child))));
  // The next run of the same program binds the same port.
  ASSERT_TRUE(pm.spawn_process("second", "/bin/sh", {"-c", "PORT=" + port + " exec python3 -c \"$0\"", server}));
  // SO_REUSEADDR does not let Linux bind a port that another socket is still listening on, so the
  // printed line shows that the first listener is gone. A failed bind ends in a Python traceback,
  // which is why stderr is shown.
  EXPECT_TRUE(log.wait_for([&](const Events& ev) { return joined_in(ev, "second").starts_with("PORT " + port + " "); }))
      << joined(log, "second", "stderr");
  ASSERT_TRUE(pm.terminate_process("second"));
}

}  // namespace
}  // namespace tamsket
