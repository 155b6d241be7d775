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

// Runs the harness through popen, so args is shell text: quotes, pipes and here-documents in it
// are handled by the shell before the harness sees them. Just stdout is captured; stderr goes to
// the test's own.
Run harness(const std::string& args) {
  std::string cmd = std::string(TAMSKET_HARNESS) + " " + args;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // pclose waits for the child and returns a wait status, not an exit code; WEXITSTATUS then takes
  // the code out of it, which is the number the tests compare.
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
  // The report goes to boot-report.log in the --data folder: digits in brackets, a space, the line
  // and a newline. regex_match must cover the whole file, so a second entry would fail too.
  EXPECT_TRUE(std::regex_match(*read_file(t / "boot-report.log"), std::regex(R"(\[\d+\] a b\n)")));
  EXPECT_EQ(harness("boot_report '{}'").out,
            "err invalid args `line` for command `boot_report`: command boot_report missing required key line\n");
}

TEST(Harness, RunsAScriptFromStdin) {
  testing::TempDir t;
  // The lone "-" makes the harness read its script from stdin. Quoting 'EOF' stops the shell from
  // expanding anything inside.
  auto r = harness("--data " + t.path().string() +
                   " - <<'EOF'\n# comment\nget_platform\nboot_report {\"line\":\"x\"}\nnope {}\nEOF");
  EXPECT_EQ(r.out, "ok \"linux\"\nok null\nerr Command nope not found\n");
  // The unknown command sets the exit status to 1, yet the lines before it were still answered.
  EXPECT_EQ(r.status, 1);
}


TEST(Harness, CallsByIdAreAnsweredWhenDone) {
  testing::TempDir t;
  auto d = t.path().string();
  // The second call is read while the first still runs; each answer names its call.
  auto r = harness("--data " + d + "/data --config " + d + "/config - <<'EOF'\n"
                   "call a run_code {\"language\":\"sh\",\"code\":\"x\"}\n"
                   "call b get_platform\n"
                   "call c nope {}\n"
                   "call d plugin:sql|load {\"db\":\"sqlite:t.db\"}\n"
                   "EOF");
  // Answers are searched for one by one, because calls with ids may finish in another order than
  // they were read.
  EXPECT_NE(r.out.find("answer b ok \"linux\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("answer c err \"Command nope not found\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("answer d ok \"sqlite:t.db\"\n"), std::string::npos) << r.out;
  // Any outcome of run_code will do here; the test needs just that the call gets an answer.
  EXPECT_NE(r.out.find("answer a "), std::string::npos) << r.out;
  // A failed call with an id is reported in its answer and leaves the status at 0, unlike the
  // plain failing line in the script test above.
  EXPECT_EQ(r.status, 0);
}

TEST(Harness, RunsTheSqlPluginOnTheConfigFolder) {
  testing::TempDir t;
  auto d = t.path().string();
  auto r = harness("--config " + d + " - <<'EOF'\n"
                   "plugin:sql|load {\"db\":\"sqlite:notes.db\"}\n"
                   "plugin:sql|execute {\"db\":\"sqlite:notes.db\",\"query\":\"CREATE TABLE n(t TEXT)\"}\n"
                   "plugin:sql|execute {\"db\":\"sqlite:notes.db\",\"query\":\"INSERT INTO n VALUES ($1)\",\"values\":[\"hi\"]}\n"
                   "plugin:sql|select {\"db\":\"sqlite:notes.db\",\"query\":\"SELECT t FROM n\"}\n"
                   "plugin:sql|select {\"db\":\"sqlite:notes.db\",\"query\":\"SELECT 1\",\"values\":{}}\n"
                   "plugin:sql|load {}\n"
                   "plugin:sql|drop {\"db\":\"sqlite:notes.db\"}\n"
                   "plugin:nowhere|x {}\n"
                   "check k plugin:nowhere|x\n"
                   "check l plugin:sql|select\n"
                   "EOF");
  // Comparing the whole output also fixes the order. The two check lines answer whether a command
  // is allowed without running it: select passes although no arguments are given.
  EXPECT_EQ(r.out,
            "ok \"sqlite:notes.db\"\nok [0,0]\nok [1,1]\nok [{\"t\":\"hi\"}]\n"
            "err invalid args `values` for command `select`: invalid type: map, expected a sequence\n"
            "err invalid args `db` for command `load`: command load missing required key db\n"
            "err Command plugin:sql|drop not allowed by ACL\n"
            "err Command plugin:nowhere|x not allowed by ACL\n"
            "answer k err \"Command plugin:nowhere|x not allowed by ACL\"\n"
            "answer l ok null\n");
  // The relative name in sqlite:notes.db is resolved inside the --config folder.
  EXPECT_TRUE(std::filesystem::exists(t / "notes.db"));
}

}  // namespace
}  // namespace tamsket
