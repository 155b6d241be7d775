/*
 * Checks that boot_report adds entries to boot-report.log in the data folder, each made of a
 * bracketed number, the given line and a newline. The tests read the file back after the calls,
 * and text that was there before has to survive. Errors are checked for a missing argument and for
 * a data folder path taken by a file.
 */
#include <regex>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::TempDir;

TEST(BootReport, AppendsOneEntryPerCallInOrder) {
  TempDir t;
  auto data = t / "fresh" / "data";  // created on the first call
  CommandRunner runner(data);
  EXPECT_EQ(runner.call("boot_report", Json{{"line", "app-boot:pre-sync online=true"}}), "null");
  EXPECT_EQ(runner.call("boot_report", Json{{"line", ""}}), "null");
  EXPECT_EQ(runner.call("boot_report", Json{{"line", "two\nlines"}}), "null");
  auto text = read_file(data / "boot-report.log");
  ASSERT_TRUE(text);
  // The bracketed number varies, so only its digits are required. regex_match must cover the whole
  // text, so an extra or lost entry fails. An empty line still makes an entry, and a newline
  // inside a line is written as it is.
  std::regex form(R"(\[\d+\] app-boot:pre-sync online=true\n\[\d+\] \n\[\d+\] two\nlines\n)");
  EXPECT_TRUE(std::regex_match(*text, form)) << *text;
}

TEST(BootReport, NeverTruncatesWhatIsThere) {
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "boot-report.log", "earlier\n"));
  CommandRunner runner(t.path());
  ASSERT_EQ(runner.call("boot_report", Json{{"line", "x"}}), "null");
  auto text = *read_file(t / "boot-report.log");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("earlier\n[", 0), 0u) << text;
}

TEST(BootReport, ArgumentAndFolderErrors) {
  TempDir t;
  CommandRunner runner(t.path());
  EXPECT_EQ(runner.call("boot_report"),
            err_text("invalid args `line` for command `boot_report`: command boot_report missing required key line"));
  // The data folder path is taken by a file: the same cause as the store's for it.
  ASSERT_TRUE(atomic_write(t / "file", "x"));
  CommandRunner blocked(t / "file");
  EXPECT_EQ(blocked.call("boot_report", Json{{"line", "x"}}), err_text("File exists (os error 17)"));
  EXPECT_EQ(blocked.call("store_data", Json{{"key", "k"}, {"value", 1}}), err_text("File exists (os error 17)"));
}

}  // namespace
}  // namespace tamsket
