// The harness entry points of the online tests, as checks and scripts use them.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace tamsket {
namespace {

struct Run {
  int status;
  std::string out;
};

Run harness(const std::string& args) {
  std::string cmd = std::string(TAMSKET_HARNESS) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int st = ::pclose(p);
  return {WEXITSTATUS(st), out};
}

TEST(OnlineTestsHarness, RewritesRecordsInEitherForm) {
  auto compact = harness(R"(record TestData compact '{"details":null,"overview":["7"],"x":1}')");
  EXPECT_EQ(compact.status, 0);
  EXPECT_EQ(compact.out.rfind(R"(ok {"overview":{"ot_id":"7","ot_title":"",)", 0), 0u) << compact.out;
  auto value = harness(R"(record OptionDTO value '[["o1"], true]')");
  EXPECT_EQ(value.out,
            R"(ok {"Option":{"oto_blob":"","oto_id":"o1","oto_is_answer":false,"oto_option":"","oto_question_id":""},)"
            R"("is_user_attempted":true})"
            "\n");
  auto bad = harness(R"(record TestList compact '{}')");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "err invalid type: map, expected a sequence\n");
  EXPECT_EQ(harness("record TestData sideways '{}'").status, 2);
}

}  // namespace
}  // namespace tamsket
