/*
 * Checks which addresses may be handed to the system's opener, how the opener program is started,
 * and how the exit command reads its code. The address table goes through check_open_address alone
 * and starts nothing. The launch test writes a small shell script, starts it with launch_opener
 * and reads back what the script received. The exit test builds Args by hand and calls
 * read_exit_code, so the range check is seen without ending a process.
 */
#include "modules/shell_plugins/open_url.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "modules/shell_plugins/process_exit.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

TEST(OpenAddress, OnlyWebAndMailAddresses) {
  struct Case {
    std::string_view address;
    bool ok;
  } cases[] = {
      {"https://example.com", true},
      {"https://example.com/a?b=c#d", true},
      {"HTTP://Example.com:8080/", true},
      {"http://user@host/x", true},
      {"mailto:someone@example.com", true},
      {"MAILTO:a@b.c?subject=x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"/etc/passwd", false},
      {"example.com", false},
      {"https:example.com", false},
      {"https://", false},
      {"https:///path", false},
      {"https://user@/x", false},
      {"https://:80/x", false},
      {"mailto:", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"-https://example.com", false},
      {"ftp://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto r = check_open_address(c.address);
    EXPECT_EQ(r.has_value(), c.ok) << c.address;
    // The text is compared when the address was refused as expected; reading error() from a
    // success is not valid, and a wrong verdict has already been reported above.
    if (!c.ok && !r) {
      EXPECT_EQ(r.error().message, fmt::format("not allowed to open {}: only http, https and mailto addresses can be opened",
                                               c.address));
    }
  }
}

TEST(OpenAddress, LauncherGetsTheAddressAsOneArgumentAndReturnsAtOnce) {
  testing::TempDir tmp;
  auto out = tmp / "got";
  auto opener = tmp / "opener.sh";
  {
    std::ofstream f(opener);
    // The script writes the number of its arguments, a bar and the first argument, so a space or
    // quote that split the address would give something other than "1|" and the whole address.
    f << "#!/bin/sh\nsleep 2\nprintf '%s|%s' \"$#\" \"$1\" > '" << out.string() << "'\n";
  }
  // The inner block has closed the stream by now: the text is on disk, and Linux does not run a
  // file that is still open for writing.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(launch_opener("https://example.com/a b'c", opener.string()));
  // The opener sleeps; the launch does not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Waits at most 300 times 50 ms, 15 seconds, for a script that needs about two.
  for (int i = 0; i < 300 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The shell creates the output file before printf fills it, so the file can exist and still be
  // empty; the pause lets the write finish.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ifstream f(out);
  std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "1|https://example.com/a b'c");

  // A program that cannot be started is reported by the launch itself, although the launch does
  // not wait for a started one to end.
  auto missing = launch_opener("https://example.com", (tmp / "no-such-opener").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Failed to open https://example.com: No such file or directory (os error 2)");
}

// 2147483647 is the largest signed 32-bit value and passes; one more is still an integer and fails
// the range check with "expected i32". A string fails earlier, on its type, with "expected i64".
TEST(ProcessExit, CodeMustBeAnI32) {
  testing::TempDir tmp;
  testing::CommandRunner runner(tmp.path(), {}, false);
  struct Case {
    Json args;
    std::string want;  // empty: ok
    int code;
  } cases[] = {
      {Json{{"code", 0}}, "", 0},
      {Json{{"code", 3}}, "", 3},
      {Json{{"code", -1}}, "", -1},
      {Json{{"code", 2147483647}}, "", 2147483647},
      {Json{{"code", 2147483648LL}}, "invalid args `code` for command `exit`: invalid value: integer `2147483648`, expected i32", 0},
      {Json{{"code", "1"}}, "invalid args `code` for command `exit`: invalid type: string \"1\", expected i64", 0},
      {Json::object(), "invalid args `code` for command `exit`: command exit missing required key code", 0},
  };
  for (const auto& c : cases) {
    // Args receives a pointer to this optional, so it stays in scope until the code has been read.
    std::optional<Json> raw(c.args);
    Args args("exit", &raw, runner.app());
    auto got = read_exit_code(args);
    if (c.want.empty()) {
      ASSERT_TRUE(got) << c.args.dump() << got.error();
      EXPECT_EQ(*got, c.code);
    } else {
      ASSERT_FALSE(got) << c.args.dump();
      EXPECT_EQ(got.error(), c.want);
    }
  }
}

}  // namespace
}  // namespace tamsket
