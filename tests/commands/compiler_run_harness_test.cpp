// The run commands through the test harness, as a separate program: the time bound of
// one-shot runs, and nothing a session started outliving the program.
#include <cerrno>
#include <csignal>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "support/json.hpp"
#include "support/subprocess.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

// Each test gets its own data folder, filled with toolchains before anything starts, and a second
// folder that serves as the harness's temporary directory. Keeping the two apart lets a test check
// what a run leaves behind in the second one.
class RunHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::make_fake_toolchains(data_.path()));
    work_ = tmp_.path();
  }
  // The harness's stdout lines.
  std::vector<std::string> harness(std::vector<std::string> args, const std::string& script = {}) {
    std::vector<std::string> argv{TAMSKET_HARNESS, "--data", data_.path().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    subprocess::Options o{.argv = argv};
    o.env_set = {{"TMPDIR", work_.string()}};
    auto out = subprocess::run(o, script, {.timeout = std::chrono::seconds(120)});
    // A harness that could not be run is recorded as a failure and gives an empty list, so callers
    // check the number of lines before they index into them.
    EXPECT_TRUE(out);
    if (!out) return {};
    // This is the outer bound of 120 seconds on the whole harness, not the run timeout that a test
    // passes in its arguments.
    EXPECT_FALSE(out->timed_out);
    std::vector<std::string> lines;
    std::istringstream in(out->out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir data_, tmp_;
  std::filesystem::path work_;
};

TEST_F(RunHarness, AnEndlessRunAnswersTheTimeLimitResult) {
  auto lines = harness({"--run-timeout", "8000", "run_code",
                        R"({"language":"python","code":"print('up', flush=True)\nwhile True: pass\n"})"});
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_TRUE(lines[0].starts_with("ok ")) << lines[0];
  // The three characters dropped are the "ok " checked just above; the rest of the line is the
  // JSON result.
  auto result = parse_json(lines[0].substr(3));
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["success"], false);
  // Text printed before the stop is kept in the result, not thrown away with the program.
  EXPECT_EQ((*result)["output"], "up\n");
  EXPECT_EQ((*result)["error"], "Time limit exceeded: the program ran longer than 8 seconds and was stopped.");
  std::error_code ec;
  const auto folder = work_ / ("halvik-compiler-" + std::to_string(::getuid()));
  // is_empty answers false with ec set when the folder does not exist, so this asks for a folder
  // that was created and then emptied.
  EXPECT_TRUE(std::filesystem::is_empty(folder, ec)) << ec.message();
}

TEST_F(RunHarness, WhatASessionStartedEndsWithTheProgram) {
  // The program starts a child of its own and both wait; the harness then ends.
  const std::string code =
      "import subprocess, os, time\\n"
      "p = subprocess.Popen(['sleep', '60'])\\n"
      "print(f'{os.getpid()} {p.pid}', flush=True)\\n"
      "time.sleep(60)\\n";
  // The doubled backslashes in the code reach the JSON as \n escapes, while the single \n here is
  // a real line feed that ends one harness command and begins the next.
  auto lines = harness({"-"}, "run_code_interactive {\"language\":\"python\",\"sessionId\":\"s\",\"code\":\"" + code +
                                  "\"}\nwait-event process-output\n");
  std::vector<pid_t> pids;
  for (const auto& line : lines) {
    if (!line.starts_with("event process-output ")) continue;
    // "event process-output " is 5 + 1 + 14 + 1 = 21 characters long, so the payload starts at
    // index 21.
    auto payload = parse_json(line.substr(21));
    ASSERT_TRUE(payload);
    std::istringstream in((*payload)["data"].get<std::string>());
    for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
  }
  ASSERT_EQ(pids.size(), 2u) << ::testing::PrintToString(lines);
  // Signal 0 delivers nothing and just looks the process up; ESRCH means that no such process is
  // left, not even an unreaped one.
  const auto gone = [](pid_t p) { return ::kill(p, 0) != 0 && errno == ESRCH; };
  // Five seconds is far below the 60 that both processes sleep, so they cannot pass this check by
  // finishing on their own.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(gone(pids[0]) && gone(pids[1])) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone(pids[0])) << pids[0];
  EXPECT_TRUE(gone(pids[1])) << pids[1];
}

}  // namespace
}  // namespace tamsket
