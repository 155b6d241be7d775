/*
 * Tests the session commands on plain shell programs, which are spawned directly through the
 * ProcessManager taken from the runner's state, so no compiler or toolchain is involved. The
 * commands then reach those sessions by id, and the results come back as process-output events
 * that the helpers filter by session. The later tests run many sessions at once to check that
 * event streams stay separate and that commands are still answered while programs are running.
 */
#include <thread>

#include <gtest/gtest.h>

#include "modules/process_manager.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

// Keeps the order of the events, so a caller can compare the whole list with an expected one and
// notice a missing, repeated or misplaced entry.
std::vector<std::pair<std::string, std::string>> process_outputs(const std::vector<testing::Event>& events,
                                                                  const std::string& id) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : events) {
    if (e.name != "process-output") continue;
    auto p = parse_json(e.payload);
    if (p && p->at("session_id") == id)
      out.emplace_back(p->at("output_type").get<std::string>(), p->at("data").get<std::string>());
  }
  return out;
}

// Looks for the entry type alone, so it holds for any exit code.
bool exited(const std::vector<testing::Event>& events, const std::string& id) {
  for (const auto& [type, data] : process_outputs(events, id))
    if (type == "exit") return true;
  return false;
}

// Joins the stdout pieces, which lets a test look for text without knowing how it was split into
// events.
std::string stdout_of(const std::vector<testing::Event>& events, const std::string& id) {
  std::string s;
  for (const auto& [type, data] : process_outputs(events, id))
    if (type == "stdout") s += data;
  return s;
}

TEST(SessionCommands, SendAppendsOneLineFeedAlways) {
  TempDir data;
  CommandRunner runner(data.path());
  auto pm = runner.app().state().get<ProcessManager>();
  ASSERT_TRUE(pm);
  // The shell needs three lines, and two sends supply them: "" becomes one empty line, and "x\n"
  // becomes "x" followed by an empty one. If a line feed already present were not doubled, the
  // third read would wait and the program would not exit.
  ASSERT_TRUE(pm->spawn_process("s", "/bin/sh", {"-c", "read a; read b; read c; echo \"[$a][$b][$c]\""}));
  EXPECT_EQ(runner.call("send_process_input", Json{{"sessionId", "s"}, {"input", ""}}), "null");
  EXPECT_EQ(runner.call("send_process_input", Json{{"sessionId", "s"}, {"input", "x\n"}}), "null");
  ASSERT_TRUE(runner.wait_for_events([](const auto& ev) { return exited(ev, "s"); }));
  EXPECT_EQ(stdout_of(runner.events(), "s"), "[][x][]\n");
}

TEST(SessionCommands, ErrorTextsAndArguments) {
  TempDir data;
  CommandRunner runner(data.path());
  EXPECT_EQ(runner.call("send_process_input", Json{{"sessionId", "Nope"}, {"input", "x"}}),
            err_text("Process session not found: Nope"));
  EXPECT_EQ(runner.call("terminate_process", Json{{"sessionId", "Nope"}}),
            err_text("Process session not found: Nope"));
  // A missing argument is reported before the session is looked up: "s" does not exist either, yet
  // the error names the input.
  EXPECT_EQ(runner.call("send_process_input", Json{{"sessionId", "s"}}),
            err_text("invalid args `input` for command `send_process_input`: command send_process_input missing "
                     "required key input"));

  auto pm = runner.app().state().get<ProcessManager>();
  // exec replaces the shell with sleep, so the session is a single process and stopping it leaves
  // no child behind.
  ASSERT_TRUE(pm->spawn_process("live", "/bin/sh", {"-c", "exec sleep 60"}));
  // Ids are exact: another letter case is another session.
  EXPECT_EQ(runner.call("terminate_process", Json{{"sessionId", "LIVE"}}),
            err_text("Process session not found: LIVE"));
  EXPECT_EQ(runner.call("terminate_process", Json{{"sessionId", "live"}}), "null");
  EXPECT_EQ(runner.call("terminate_process", Json{{"sessionId", "live"}}),
            err_text("Process session not found: live"));
}

// Fifty sessions stream at once; commands are still answered, and each session's events
// are exactly its output and one exit.
TEST(SessionCommands, FiftySessionsStreamAndCommandsStillAnswer) {
  TempDir data;
  CommandRunner runner(data.path());
  auto pm = runner.app().state().get<ProcessManager>();
  constexpr int kSessions = 50;
  // Each printf is one write, so each is one event.
  for (int i = 0; i < kSessions; ++i)
    ASSERT_TRUE(pm->spawn_process("s" + std::to_string(i), "/bin/sh",
                                  {"-c", "printf 'tick 1\\ntick 2\\ntick 3\\n'; read x; printf 'bye %s\\n' \"$x\""}));
  // After this wait all fifty programs have printed and are blocked in read, so they are alive
  // together when the commands below are sent.
  ASSERT_TRUE(runner.wait_for_events([&](const auto& ev) {
    for (int i = 0; i < kSessions; ++i)
      if (stdout_of(ev, "s" + std::to_string(i)).find("tick 3\n") == std::string::npos) return false;
    return true;
  }));
  // The sends are started without waiting for their answers, so up to fifty commands are pending
  // when the next one is called.
  std::vector<std::shared_future<CommandResult>> sends;
  for (int i = 0; i < kSessions; ++i)
    sends.push_back(runner.start("send_process_input", Json{{"sessionId", "s" + std::to_string(i)}, {"input", "n"}}));
  // Serves as an unrelated command among the pending sends. The empty list also shows that these
  // processes are not counted as terminal sessions.
  EXPECT_EQ(runner.call("list_terminal_sessions"), "[]");
  for (auto& f : sends) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(f.get(), "null");
  }
  ASSERT_TRUE(runner.wait_for_events([&](const auto& ev) {
    for (int i = 0; i < kSessions; ++i)
      if (!exited(ev, "s" + std::to_string(i))) return false;
    return true;
  }));
  // A late second exit would come within the exit monitor's next look.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  using Outputs = std::vector<std::pair<std::string, std::string>>;
  // Comparing against the full list checks the order, the session's own text and a single exit in
  // one step; a line from another session or a second exit would make it longer.
  const Outputs expected = {{"stdout", "tick 1\ntick 2\ntick 3\n"},
                            {"stdout", "bye n\n"},
                            {"exit", "Process exited with code: 0\n"}};
  const auto events = runner.events();
  for (int i = 0; i < kSessions; ++i) {
    const auto id = "s" + std::to_string(i);
    EXPECT_EQ(process_outputs(events, id), expected) << id;
  }
}

// Live sessions cost the command pool nothing: with 400 programs running, commands are
// answered as if there were none.
TEST(SessionCommands, FourHundredLiveSessionsLeaveCommandsFree) {
  TempDir data;
  CommandRunner runner(data.path());
  auto pm = runner.app().state().get<ProcessManager>();
  constexpr int kSessions = 400;
  // The programs sleep for 60 seconds, well beyond the waits below, so the sessions stay alive
  // while the commands are measured.
  for (int i = 0; i < kSessions; ++i)
    ASSERT_TRUE(pm->spawn_process("z" + std::to_string(i), "/bin/sleep", {"60"})) << i;
  // Let every exit monitor take its first looks.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Before, these waited behind the sessions' blocked monitors until programs ended; the
  // bound only tells an answer from a stall.
  const auto answered = [](std::shared_future<CommandResult> f) {
    return f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  };
  auto languages = runner.start("get_available_languages", Json::object());
  ASSERT_TRUE(answered(languages));
  EXPECT_TRUE(languages.get().has_value());
  // Stops one session out of the middle, which shows that a command acting on a session is
  // answered as promptly as one that does not touch any.
  auto terminated = runner.start("terminate_process", Json{{"sessionId", "z7"}});
  ASSERT_TRUE(answered(terminated));
  EXPECT_EQ(terminated.get(), "null");
  // 400 - 1 = 399: the stopped session is no longer listed when its command has answered, and the
  // others are still registered.
  EXPECT_EQ(pm->session_ids().size(), static_cast<std::size_t>(kSessions - 1));
}

}  // namespace
}  // namespace tamsket
