// The key-value commands as the page calls them, through the real dispatcher and harness.
#include <gtest/gtest.h>

#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

// Each row is a call that must be refused with exactly this text. They share one runner and one
// folder, so the check after the loop covers them all.
TEST(StoreCommands, ArgumentErrors) {
  TempDir t;
  CommandRunner runner(t.path());
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // A missing key and a wrong type give different messages, and an explicit null counts as a wrong
  // type. In the save_test_data row with testId 42, testData itself passes as an argument; the
  // number inside it is then reported as if testId were missing.
  const Case cases[] = {
      {"get_data", Json::object(),
       "invalid args `key` for command `get_data`: command get_data missing required key key"},
      {"get_data", Json{{"key", 1}}, "invalid args `key` for command `get_data`: invalid type: integer `1`, expected a string"},
      {"store_data", Json{{"key", "k"}},
       "invalid args `value` for command `store_data`: command store_data missing required key value"},
      {"store_data", Json{{"value", 1}},
       "invalid args `key` for command `store_data`: command store_data missing required key key"},
      {"delete_data", Json{{"key", nullptr}}, "invalid args `key` for command `delete_data`: invalid type: null, expected a string"},
      {"get_test_data", Json{{"testId", 42}},
       "invalid args `testId` for command `get_test_data`: invalid type: integer `42`, expected a string"},
      {"save_test_data", Json::object(),
       "invalid args `testData` for command `save_test_data`: command save_test_data missing required key testData"},
      {"save_test_data", Json{{"testData", {{"testId", 42}}}}, "Missing testId in test data"},
      {"set_theme", Json{{"theme", true}},
       "invalid args `theme` for command `set_theme`: invalid type: boolean `true`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(runner.call(c.command, c.args), err_text(c.error)) << c.command;
  EXPECT_FALSE(std::filesystem::exists(t / "store.json"));
}

// The steps build on each other: later answers, above all the key list, depend on what earlier
// calls stored, so the order can't be changed freely.
TEST(StoreCommands, EachCommandEndToEnd) {
  TempDir t;
  CommandRunner runner(t / "data");
  // On a fresh store the reads give empty lists or the default theme, and deleting an unknown key
  // succeeds. None of these calls may create the data folder.
  EXPECT_EQ(runner.call("get_all_keys"), "[]");
  EXPECT_EQ(runner.call("get_theme"), "\"light\"");
  EXPECT_EQ(runner.call("get_all_projects"), "[]");
  EXPECT_EQ(runner.call("delete_data", Json{{"key", "a"}}), "null");
  EXPECT_FALSE(std::filesystem::exists(t / "data"));

  // Member order isn't kept: the value goes in as y, x and comes back as x, y.
  EXPECT_EQ(runner.call("store_data", Json{{"key", "a"}, {"value", Json::parse(R"({"y":1,"x":2})")}}), "null");
  EXPECT_EQ(runner.call("get_data", Json{{"key", "a"}}), R"({"x":2,"y":1})");
  EXPECT_EQ(runner.call("get_data", Json{{"key", "nope"}}), "null");
  EXPECT_EQ(runner.call("set_theme", Json{{"theme", "dark"}}), "null");
  EXPECT_EQ(runner.call("get_theme"), "\"dark\"");
  EXPECT_EQ(runner.call("save_test_data", Json{{"testData", {{"testId", "42"}, {"q", 1}}}}), "null");
  EXPECT_EQ(runner.call("get_test_data", Json{{"testId", "42"}}), R"({"q":1,"testId":"42"})");
  // The project's name is its member key in the stored object. {"p":{"code":"c"}} is therefore
  // listed as an object holding code "c" and name "p".
  EXPECT_EQ(runner.call("store_data", Json{{"key", "projects_lang_5"}, {"value", {{"p", {{"code", "c"}}}}}}), "null");
  EXPECT_EQ(runner.call("get_all_projects"), R"([{"code":"c","name":"p"}])");
  // The typed commands share this one key space: the theme is under app_theme and test "42" under
  // test_data_42. The list is sorted.
  EXPECT_EQ(runner.call("get_all_keys"), R"(["a","app_theme","projects_lang_5","test_data_42"])");
  EXPECT_EQ(runner.call("delete_data", Json{{"key", "a"}}), "null");
  // A deleted key reads as null, just like one that was never stored.
  EXPECT_EQ(runner.call("get_data", Json{{"key", "a"}}), "null");
  // Extra members, even ones named like injected values, change nothing.
  EXPECT_EQ(runner.call("get_data", Json{{"key", "app_theme"}, {"app", "x"}}), "\"dark\"");
}

TEST(StoreCommands, HarnessWritesThePrettyForm) {
  TempDir t;
  const std::string h = testing::harness_path() + " --data " + t.path().string() + " ";
  EXPECT_EQ(testing::run_shell(h + "store_data '{\"key\":\"b\",\"value\":{\"z\":1,\"a\":[1.0,1e2]}}'").out, "ok null\n");
  // This is a new process, so the key can only have come from the file the first one wrote.
  EXPECT_EQ(testing::run_shell(h + "get_all_keys").out, "ok [\"b\"]\n");
  // Floats keep a decimal point, so 1e2 is written as 100.0, while the integer 1 stays 1. Members
  // are sorted, the indent is two spaces and no newline ends the file.
  EXPECT_EQ(*read_file(t / "store.json"),
            "{\n  \"b\": {\n    \"a\": [\n      1.0,\n      100.0\n    ],\n    \"z\": 1\n  }\n}");
}

}  // namespace
}  // namespace tamsket
