// The harness binary itself, as scripts and later issues use it.
#include <array>
#include <cstdio>
#include <regex>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

struct Run {
  int status;
  std::string out;
};

Run harness(const std::string& args) {
  std::string cmd = std::string(TAMSKET_HARNESS) + " " + args;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int st = ::pclose(p);
  return {WEXITSTATUS(st), out};
}

TEST(Harness, PrintsOkOrErrWithExitStatus) {
  testing::TempDir t;
  auto d = t.path().string();
  EXPECT_EQ(harness("get_platform").out, "ok \"linux\"\n");
  auto nf = harness("get_data2 '{}'");
  EXPECT_EQ(nf.out, "err Command get_data2 not found\n");
  EXPECT_EQ(nf.status, 1);
  auto ok = harness("--data " + d + " boot_report '{\"line\":\"a b\"}'");
  EXPECT_EQ(ok.out, "ok null\n");
  EXPECT_EQ(ok.status, 0);
  EXPECT_TRUE(std::regex_match(*read_file(t / "boot-report.log"), std::regex(R"(\[\d+\] a b\n)")));
  EXPECT_EQ(harness("boot_report '{}'").out,
            "err invalid args `line` for command `boot_report`: command boot_report missing required key line\n");
}

TEST(Harness, RunsAScriptFromStdin) {
  testing::TempDir t;
  auto r = harness("--data " + t.path().string() +
                   " - <<'EOF'\n# comment\nget_platform\nboot_report {\"line\":\"x\"}\nnope {}\nEOF");
  EXPECT_EQ(r.out, "ok \"linux\"\nok null\nerr Command nope not found\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace tamsket
