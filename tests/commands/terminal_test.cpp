/*
 * Drives the terminal commands through the command runner: a session is created, written to, left
 * to exit and terminated, while its output arrives separately as "terminal-output" events.
 * Commands answer with JSON text or an error, and the session id from the create call ties later
 * calls and events together. Shell output comes in its own time, so the tests wait for an event
 * before they go on.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

// The payload must be JSON with a string under "data"; anything else throws and fails the test.
std::string data_of(const testing::Event& e) { return parse_json(e.payload)->at("data").get<std::string>(); }

// The needle must lie within the data of a single event, since pieces split over several events
// aren't joined. Session id and output type must match exactly.
bool has_event(const std::vector<testing::Event>& events, const std::string& id, const std::string& needle,
               const std::string& type) {
  for (const auto& e : events) {
    if (e.name != "terminal-output") continue;
    auto p = parse_json(e.payload);
    if (p && p->at("session_id") == id && p->at("output_type") == type &&
        p->at("data").get<std::string>().find(needle) != std::string::npos)
      return true;
  }
  return false;
}

// The real login shell, with a home folder of its own.
TEST(TerminalCommands, BashSessionEchoesAndExits) {
  TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  TempDir data;
  // Created after HOME is set, so that the shell it starts finds the empty folder and not the
  // user's own startup files.
  CommandRunner runner(data.path());
  auto created = runner.call("create_terminal_session");
  ASSERT_TRUE(created) << created.error();
  // The answer is a JSON string, so it is parsed to remove the quotes before the id is used.
  const std::string id = parse_json(*created)->get<std::string>();
  EXPECT_EQ(runner.call("list_terminal_sessions"), Json(std::vector<std::string>{id}).dump());

  // The carriage return stands for the Enter key. The terminal echoes the typed line, so waiting
  // for "hi" could match the echo; "30 120", the rows and columns printed by stty, appears only
  // once the command has run.
  ASSERT_EQ(runner.call("write_to_terminal", Json{{"sessionId", id}, {"data", "echo hi; stty size\r"}}), "null");
  ASSERT_TRUE(runner.wait_for_events([&](const auto& ev) { return has_event(ev, id, "30 120", "Stdout"); }));
  ASSERT_EQ(runner.call("write_to_terminal", Json{{"sessionId", id}, {"data", "exit\r"}}), "null");
  // A normal exit is also reported with the type "Error"; the text tells the two apart.
  ASSERT_TRUE(runner.wait_for_events(
      [&](const auto& ev) { return has_event(ev, id, "Terminal session closed: Process exited normally", "Error"); }));
  auto events = runner.events();
  bool hi = false;
  for (const auto& e : events)
    if (e.name == "terminal-output" && data_of(e).find("hi\r\n") == data_of(e).size() - 4) hi = true;
  EXPECT_TRUE(hi);
  EXPECT_TRUE(has_event(events, id, "Terminal session established and ready for commands.", "Success"));

  // Ended but still listed until terminated; then gone.
  EXPECT_EQ(runner.call("list_terminal_sessions"), Json(std::vector<std::string>{id}).dump());
  EXPECT_EQ(runner.call("terminate_terminal", Json{{"sessionId", id}}), "null");
  EXPECT_EQ(runner.call("list_terminal_sessions"), "[]");
  EXPECT_EQ(runner.call("write_to_terminal", Json{{"sessionId", id}, {"data", "ls\r"}}),
            err_text("Session not found: " + id));
}

// Terminating an unknown session succeeds quietly, whereas writing to one is an error. Missing or
// mistyped arguments are reported by key name.
TEST(TerminalCommands, ArgumentsAndUnknownSessions) {
  TempDir data;
  CommandRunner runner(data.path());
  EXPECT_EQ(runner.call("list_terminal_sessions"), "[]");
  EXPECT_EQ(runner.call("terminate_terminal", Json{{"sessionId", "nope"}}), "null");
  EXPECT_EQ(runner.call("write_to_terminal", Json{{"sessionId", "nope"}, {"data", "x"}}),
            err_text("Session not found: nope"));
  EXPECT_EQ(runner.call("write_to_terminal", Json{{"sessionId", "nope"}}),
            err_text("invalid args `data` for command `write_to_terminal`: command write_to_terminal missing required "
                     "key data"));
  EXPECT_EQ(runner.call("terminate_terminal", Json{{"sessionId", 5}}),
            err_text("invalid args `sessionId` for command `terminate_terminal`: invalid type: integer `5`, expected a "
                     "string"));
}

// Without services no manager is registered, so the command fails on its missing state before it
// can list anything.
TEST(TerminalCommands, WithoutTheManagerTheStateErrorIsReported) {
  TempDir data;
  CommandRunner runner(data.path(), {}, /*with_services=*/false);
  EXPECT_EQ(runner.call("list_terminal_sessions"),
            err_text("state not managed for field `ptyManager` on command `list_terminal_sessions`. You must call "
                     "`.manage()` before using this command"));
}

}  // namespace
}  // namespace tamsket
