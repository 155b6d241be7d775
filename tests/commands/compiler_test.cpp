/*
 * Runs the toolchain commands through the command dispatcher, with separate temporary data and
 * config folders for each test. Where a test needs installed languages, fake toolchains are put in
 * the data folder before the runner is built; other tests leave them out to see the answers for a
 * bare folder. The last test asks the same kind of question through the harness executable, as a
 * process of its own.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "support/subprocess.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using testing::CommandRunner;
using testing::TempDir;

// A success becomes text starting with "(ok) ", so a call that should have failed shows its value
// in the mismatch instead of reading an error that isn't there.
std::string error_of(const CommandResult& r) { return r ? std::string("(ok) ") + *r : r.error(); }

TEST(ToolchainCommands, AvailableLanguages) {
  TempDir dir;
  CommandRunner runner(dir / "data", dir / "config");
  // The second pass asks the same runner again: the answer has to stay the same on a repeated
  // call.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(runner.call("get_available_languages"), R"(["c","cpp","java","javascript","php","python"])");
}

TEST(ToolchainCommands, BeforeAnyInstall) {
  TempDir dir;
  CommandRunner runner(dir / "data", dir / "config");
  // A known language that isn't installed is a successful answer of JSON null, not an error.
  EXPECT_EQ(runner.call("get_compiler_path", {{"language", "python"}}), "null");
  EXPECT_EQ(runner.call("check_compiler", {{"language", "python"}}), "false");
}

TEST(ToolchainCommands, LanguageIds) {
  TempDir dir;
  ASSERT_TRUE(testing::make_fake_toolchains(dir / "data"));
  CommandRunner runner(dir / "data", dir / "config");
  const fs::path python_dir = dir / "data" / "bundled-compilers" / "python";
  for (const char* id : {"python", "PYTHON", "PythonML", "pythonml"}) {
    auto path = runner.call("get_compiler_path", {{"language", id}});
    ASSERT_TRUE(path) << id;
    // The answer is JSON text, so the path starts with a quote. The closing slash rules out a
    // sibling folder whose name merely begins with "python".
    EXPECT_TRUE(path->starts_with("\"" + python_dir.string() + "/")) << *path;
    EXPECT_EQ(runner.call("check_compiler", {{"language", id}}), "true") << id;
  }
  for (const char* id : {"cpp", "C++", "c", "java", "js", "JavaScript", "php"})
    EXPECT_EQ(runner.call("check_compiler", {{"language", id}}), "true") << id;
  EXPECT_EQ(error_of(runner.call("install_compiler", {{"language", "node"}})), "Unknown language: node");
  EXPECT_EQ(runner.call("install_compiler", {{"language", "js"}}), "null");
}

TEST(ToolchainCommands, RejectedIdsShowAsSentAndTouchNothing) {
  TempDir dir;
  CommandRunner runner(dir / "data", dir / "config");
  for (const char* command : {"install_compiler", "get_compiler_path", "check_compiler"}) {
    // Ids are not trimmed: a blank on either side makes "cpp" unknown. The empty id gives the
    // message with nothing after its final space.
    for (const char* id : {" cpp", "cpp ", "rust", ""}) {
      EXPECT_EQ(error_of(runner.call(command, {{"language", id}})), std::string("Unknown language: ") + id)
          << command;
    }
    EXPECT_FALSE(runner.call(command, {}).has_value()) << command;
  }
  EXPECT_FALSE(fs::exists(dir / "data" / "bundled-compilers"));
}

TEST(ToolchainCommands, DataFolderThatCannotHoldToolchains) {
  TempDir dir;
  fs::create_directories(dir / "data");
  // A plain file takes this name, so a folder can't be created there.
  std::ofstream(dir / "data" / "compiler-downloads") << "a file";
  CommandRunner runner(dir / "data", dir / "config");
  auto r = runner.call("check_compiler", {{"language", "c"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to initialize compilers: ")) << r.error();
}

TEST(ToolchainCommands, ThroughTheHarness) {
  TempDir dir;
  auto tool = subprocess::run({.argv = {testing::fake_toolchains_tool().string(), "--data", dir.path().string()}});
  ASSERT_TRUE(tool && tool->status.success());
  auto out = subprocess::run({.argv = {TAMSKET_HARNESS, "--data", dir.path().string(), "check_compiler",
                                       R"({"language":"cpp"})"}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->out, "ok true\n");
}

}  // namespace
}  // namespace tamsket
