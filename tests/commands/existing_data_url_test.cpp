/*
 * Checks that two commands turn a file into the same base64 data URL while each accepts only its
 * own argument key. A FIFO is then offered through the harness, where the answer has to be an
 * error and not a blocked read.
 */
#include <chrono>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell_run.hpp"
#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

TEST(DataUrlCommands, BothKeysReadTheSameWay) {
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "a.png", "hi"));
  CommandRunner runner(t / "data");
  const auto path = "file://" + (t / "a.png").string();
  EXPECT_EQ(runner.call("read_file_as_base64", Json{{"filePath", path}}), "\"data:image/png;base64,aGk=\"");
  EXPECT_EQ(runner.call("get_pdf_base64", Json{{"path", path}}), "\"data:image/png;base64,aGk=\"");
  EXPECT_EQ(runner.call("read_file_as_base64", Json{{"path", path}}),
            err_text("invalid args `filePath` for command `read_file_as_base64`: command read_file_as_base64 "
                     "missing required key filePath"));
  EXPECT_EQ(runner.call("get_pdf_base64", Json{{"filePath", path}}),
            err_text("invalid args `path` for command `get_pdf_base64`: command get_pdf_base64 missing required key path"));
  EXPECT_EQ(runner.call("get_pdf_base64", Json{{"path", (t / "nope").string()}}), err_text("File does not exist"));
}

TEST(DataUrlCommands, FifoAnswersInsteadOfHanging) {
  TempDir t;
  ASSERT_EQ(::mkfifo((t / "f").c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and none comes here. The timeout turns
  // such a wait into a failed comparison after 30 seconds.
  auto r = testing::run_shell("timeout 30 " + testing::harness_path() + " --data " + (t / "d").string() +
                              " read_file_as_base64 '{\"filePath\":\"" + (t / "f").string() + "\"}'");
  EXPECT_EQ(r.out, "err Not a regular file\n");
}

}  // namespace
}  // namespace tamsket
