/*
 * Drives the run_code command end to end with real compilers and interpreters, and checks the JSON
 * it returns and what it leaves behind. The fixture gives each test its own data and work folders;
 * run and run_ok send a request through the CommandRunner, then work_files and processes_using
 * look for leftovers. Tests that replace the time bound do so before their first run, and those
 * that wait for processes to vanish poll through eventually.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "languages/language.hpp"
#include "languages/one_shot_runs.hpp"
#include "lib/services.hpp"
#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "modules/filesystem.hpp"
#include "testing/command_runner.hpp"
#include "testing/processes.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::processes_using;
using testing::TempDir;

// Installed toolchains linked to this machine's compilers, and a work folder of the test's own.
class RunCode : public ::testing::Test {
 protected:
  // TMPDIR belongs to the whole process, so each test points it at its own tmp_ folder; that lets
  // work_files and processes_using see this test's runs alone.
  void SetUp() override {
    ASSERT_TRUE(testing::make_fake_toolchains(data_.path()));
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    runner_ = std::make_unique<CommandRunner>(data_.path());
  }
  // The runner goes first, while both folders still exist; they are removed later, when the
  // fixture's members are destroyed.
  void TearDown() override { runner_.reset(); }

  // Returns the raw command result, so a test can look at a refusal as well as a success. Without
  // an input the key is left out altogether, which is not the same request as one with "input":
  // null.
  CommandResult run(const std::string& language, const std::string& code,
                    std::optional<std::string> input = std::nullopt) {
    Json args{{"language", language}, {"code", code}};
    if (input) args["input"] = *input;
    return runner_->call("run_code", args);
  }
  // For runs where the command itself must succeed, even if the program fails: a program that
  // exits with 3 still passes here and has "success": false in the JSON. A command error is
  // recorded as a test failure and yields an empty Json, so the caller continues.
  Json run_ok(const std::string& language, const std::string& code, std::optional<std::string> input = std::nullopt) {
    auto r = run(language, code, std::move(input));
    EXPECT_TRUE(r) << language << ": " << r.error();
    if (!r) return Json();
    return *parse_json(*r);
  }
  // Names whatever is left in the per-user work folder. With an error code passed in, a folder
  // that was never created gives an empty list instead of an exception, so "no folder" and "empty
  // folder" count alike.
  std::vector<std::string> work_files() const {
    std::vector<std::string> names;
    const auto dir = tmp_.path() / ("halvik-compiler-" + std::to_string(::getuid()));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    return names;
  }

  // Declared before runner_, so they are destroyed after it even if TearDown did not reset it.
  TempDir data_, tmp_;
  std::unique_ptr<CommandRunner> runner_;
};

// One language's set of small programs that behave alike, so that a single loop can hold every
// language to the same expectations. The entries in programs() are filled by position, so a new
// field must be added to each of them in the same place.
struct Program {
  std::string language;
  std::string hello;   // prints "hello\n"
  std::string echo;    // prints "got:" and its first input line
  std::string exit3;   // prints "partial\n", exits with 3
  std::string killed;  // prints "before\n", then is killed by a signal
  std::string flood;   // prints 1 MiB: 131072 lines "0123456\n"
  std::string idle;    // reads nothing, exits 0
};

// The language names are deliberately mixed in case and form ("C++", "JavaScript", "pythonml"), so
// the loop also exercises the name matching of language_from_str.
const std::vector<Program>& programs() {
  static const std::vector<Program> all = {
      {"c", "#include <stdio.h>\nint main(void) { printf(\"hello\\n\"); return 0; }",
       "#include <stdio.h>\nint main(void) { char b[64]; if (fgets(b, sizeof b, stdin)) printf(\"got:%s\", b); return 0; }",
       "#include <stdio.h>\nint main(void) { printf(\"partial\\n\"); return 3; }",
       "#include <signal.h>\n#include <stdio.h>\nint main(void) { printf(\"before\\n\"); raise(SIGKILL); return 0; }",
       "#include <stdio.h>\nint main(void) { for (int i = 0; i < 131072; i++) fputs(\"0123456\\n\", stdout); return 0; }",
       "int main(void) { return 0; }"},
      {"C++", "#include <iostream>\nint main() { std::cout << \"hello\\n\"; }",
       "#include <iostream>\n#include <string>\nint main() { std::string s; std::getline(std::cin, s); std::cout << \"got:\" << s << \"\\n\"; }",
       "#include <iostream>\nint main() { std::cout << \"partial\\n\"; return 3; }",
       "#include <csignal>\n#include <iostream>\nint main() { std::cout << \"before\\n\"; std::raise(SIGKILL); }",
       "#include <iostream>\nint main() { for (int i = 0; i < 131072; i++) std::cout << \"0123456\\n\"; }",
       "int main() { return 0; }"},
      {"java", "public class Main { public static void main(String[] a) { System.out.println(\"hello\"); } }",
       "import java.util.Scanner;\npublic class Main { public static void main(String[] a) { System.out.println(\"got:\" + new Scanner(System.in).nextLine()); } }",
       "public class Main { public static void main(String[] a) { System.out.println(\"partial\"); System.exit(3); } }",
       "public class Main { public static void main(String[] a) throws Exception { System.out.println(\"before\"); System.out.flush();"
       " new ProcessBuilder(\"kill\", \"-9\", \"\" + ProcessHandle.current().pid()).start().waitFor(); Thread.sleep(10000); } }",
       "public class Main { public static void main(String[] a) { StringBuilder b = new StringBuilder();"
       " for (int i = 0; i < 131072; i++) b.append(\"0123456\\n\"); System.out.print(b); System.out.flush(); } }",
       "public class Main { public static void main(String[] a) { } }"},
      {"JavaScript", "console.log('hello')",
       "const d = require('fs').readFileSync(0, 'utf8'); console.log('got:' + d.split('\\n')[0])",
       "console.log('partial'); process.exit(3)",
       "process.stdout.write('before\\n', () => process.kill(process.pid, 'SIGKILL'))",
       "process.stdout.write('0123456\\n'.repeat(131072))", "0"},
      {"php", "<?php echo \"hello\\n\";", "<?php $l = fgets(STDIN); echo 'got:' . $l;",
       "<?php echo \"partial\\n\"; exit(3);", "<?php echo \"before\\n\"; exec('kill -9 ' . getmypid()); sleep(10);",
       "<?php echo str_repeat(\"0123456\\n\", 131072);", "<?php"},
      {"Python", "print('hello')", "print('got:' + input())", "print('partial'); raise SystemExit(3)",
       "import os; print('before', flush=True); os.kill(os.getpid(), 9)", "import sys; sys.stdout.write('0123456\\n' * 131072)",
       "pass"},
      {"pythonml", "print('hello')", "print('got:' + input())", "print('partial'); raise SystemExit(3)",
       "import os; print('before', flush=True); os.kill(os.getpid(), 9)", "import sys; sys.stdout.write('0123456\\n' * 131072)",
       "pass"},
  };
  return all;
}

TEST_F(RunCode, EveryLanguageRunsItsProgramsAndLeavesNoFiles) {
  // The expected text is 131072 lines of 8 bytes, 1048576 bytes in all: more than a Linux pipe
  // holds by default, so the program can finish only if its output is read while it runs, yet
  // below the 8 MiB cut.
  const std::string flood = [] {
    std::string s;
    for (int i = 0; i < 131072; ++i) s += "0123456\n";
    return s;
  }();
  for (const auto& p : programs()) {
    SCOPED_TRACE(p.language);
    auto hello = run_ok(p.language, p.hello);
    EXPECT_EQ(hello.value("success", false), true);
    EXPECT_EQ(hello["output"], "hello\n");
    EXPECT_TRUE(hello["error"].is_null());
    EXPECT_TRUE(hello["execution_time"].is_number_unsigned());

    auto echo = run_ok(p.language, p.echo, "abc\nrest");
    EXPECT_EQ(echo["output"], "got:abc\n");

    // A non-zero exit is still a result: the output so far is kept, and "error" is an empty
    // string, where the successful hello run has null.
    auto exit3 = run_ok(p.language, p.exit3);
    EXPECT_EQ(exit3["success"], false);
    EXPECT_EQ(exit3["output"], "partial\n");
    EXPECT_EQ(exit3["error"], "");

    auto killed = run_ok(p.language, p.killed);
    EXPECT_EQ(killed["success"], false);
    EXPECT_EQ(killed["output"], "before\n");
    // Just the type is checked, as the wording for a killed program is left open here.
    EXPECT_TRUE(killed["error"].is_string());

    auto big = run_ok(p.language, p.flood);
    EXPECT_EQ(big["success"], true);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size received and not two
    // megabytes of text.
    EXPECT_TRUE(big["output"] == flood) << big["output"].get<std::string>().size();

    // A megabyte of input to a program that reads none is no error.
    auto idle = run_ok(p.language, p.idle, std::string(1 << 20, 'i'));
    EXPECT_EQ(idle["success"], true);
    EXPECT_EQ(idle["output"], "");

    // Checked inside the loop, so a leftover is blamed on the language that made it.
    EXPECT_EQ(work_files(), std::vector<std::string>{});
  }
}

TEST_F(RunCode, ResultIsWrittenWithItsKeysInOrder) {
  auto r = run("python", "import sys; sys.stderr.write('warn')");
  ASSERT_TRUE(r);
  // The program wrote "warn" to standard error, yet "error" is null: a successful run does not
  // report that text. The prefix stops before the time, which differs from run to run.
  const std::string prefix = R"({"success":true,"output":"","error":null,"execution_time":)";
  EXPECT_EQ(r->substr(0, prefix.size()), prefix);
}

TEST_F(RunCode, CompileErrorsCarryBothLeadInsAndLeaveNoFiles) {
  for (const std::string lang : {"c", "cpp", "java"}) {
    // Each source is well formed but wrong in meaning: Java returns a value from a void method, C
    // and C++ use an undeclared x. The failure thus comes from the compiler proper.
    auto r = run(lang, lang == "java" ? "public class Main { void f() { return 1; } }" : "int main() { return x; }");
    ASSERT_FALSE(r) << lang;
    // rfind with position 0 can match only at the start, so this is a prefix test; the doubled
    // lead-in is the exact text callers receive.
    EXPECT_EQ(r.error().rfind("Compilation failed: Compilation failed:\n", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("error"), std::string::npos) << r.error();
    EXPECT_EQ(work_files(), std::vector<std::string>{}) << lang;
  }
}

// Scripts have no separate compile step, so even a syntax error appears as a finished run with
// "success": false, unlike the C, C++ and Java errors above, which fail the command.
TEST_F(RunCode, ScriptErrorsAreResultsNotErrors) {
  struct Case {
    std::string language, code, in_error;
  };
  const std::vector<Case> cases = {
      {"python", "print(", "SyntaxError"},
      {"js", "throw new Error('boom')", "boom"},
      {"php", "<?php throw new Exception('bang');", "bang"},
  };
  for (const auto& c : cases) {
    auto r = run_ok(c.language, c.code);
    EXPECT_EQ(r["success"], false) << c.language;
    // (PHP's command line reports uncaught errors on standard output.)
    const std::string both = r["output"].get<std::string>() + r["error"].get<std::string>();
    // Searching both streams joined together lets one check serve interpreters that report on
    // different streams.
    EXPECT_NE(both.find(c.in_error), std::string::npos) << both;
  }
}

TEST_F(RunCode, NoInputAndNullInputMeanNone) {
  auto absent = run_ok("python", "import sys; print(repr(sys.stdin.read()))");
  EXPECT_EQ(absent["output"], "''\n");
  // Goes to the runner directly, because run() leaves the key out and cannot send an explicit
  // null.
  auto null_input = runner_->call("run_code", Json{{"language", "python"}, {"code", "import sys; print(repr(sys.stdin.read()))"},
                                                 {"input", nullptr}});
  ASSERT_TRUE(null_input);
  EXPECT_EQ(parse_json(*null_input)->at("output"), "''\n");
  // Input reaches the program byte for byte, without a line feed added.
  auto exact = run_ok("python", "import sys; print(repr(sys.stdin.read()))", "a b");
  EXPECT_EQ(exact["output"], "'a b'\n");
}

TEST_F(RunCode, InvalidUtf8OutputIsReplaced) {
  // The doubled backslash leaves the escape to Python, which writes the single byte E9. That byte
  // opens a multi-byte UTF-8 sequence, but a line feed follows, so it becomes U+FFFD (EF BF BD)
  // and the line feed survives.
  auto r = run_ok("python", "import sys; sys.stdout.buffer.write(b'ok\\xe9\\n')");
  EXPECT_EQ(r["output"], "ok\xEF\xBF\xBD\n");
}

TEST_F(RunCode, AFloodOfOutputIsCutWithAVisibleMarker) {
  // Writes 20 MiB in pieces of 1 MiB, well past the limit.
  auto r = run_ok("python", "import sys\nfor _ in range(20):\n    sys.stdout.write('x' * (1 << 20))\n");
  EXPECT_EQ(r["success"], true);
  const std::string out = r["output"];
  const std::string marker = "\n[output truncated: more than 8 MiB]\n";
  // The marker comes on top of the limit: 8388608 bytes of output are kept and the marker's own
  // length is added. The run still counts as a success.
  ASSERT_EQ(out.size(), 8u * 1024 * 1024 + marker.size());
  EXPECT_EQ(out.substr(out.size() - marker.size()), marker);
}

TEST_F(RunCode, ConcurrentJavaRunsWithDifferentPublicClasses) {
  const std::string alpha = "public class Alpha { public static void main(String[] a) { System.out.println(\"alpha\"); } }";
  const std::string beta = "public class Beta { public static void main(String[] a) { System.out.println(\"beta\"); } }";
  // All six runs are started before any is waited for, so they can overlap. source_file_name gives
  // each of them "Main.java", so runs sharing a folder could overwrite each other and print the
  // wrong word.
  std::vector<std::pair<std::string, std::shared_future<CommandResult>>> runs;
  for (int i = 0; i < 3; ++i) {
    runs.emplace_back("alpha\n", runner_->start("run_code", Json{{"language", "java"}, {"code", alpha}}));
    runs.emplace_back("beta\n", runner_->start("run_code", Json{{"language", "java"}, {"code", beta}}));
  }
  for (auto& [expected, fut] : runs) {
    auto r = fut.get();
    ASSERT_TRUE(r) << r.error();
    auto j = *parse_json(*r);
    EXPECT_EQ(j["success"], true) << *r;
    EXPECT_EQ(j["output"], expected);
  }
  EXPECT_EQ(work_files(), std::vector<std::string>{});
}

TEST_F(RunCode, ACProgramWithoutMainOrWithMainInALongerWord) {
  // No entry point: compiled unchanged, the linker complains.
  auto none = run("c", "int helper(void) { return 1; }");
  // A missing main is found at link time, and still carries the same lead-in as an error in the
  // source.
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().rfind("Compilation failed: Compilation failed:\n", 0), 0u);
  // "domain" first: the statement still goes into main, so the structure stays valid.
  auto word = run_ok("c", "struct domain { int x; };\n#include <stdio.h>\nint main(void) { struct domain d = {7}; printf(\"%d\\n\", d.x); }");
  // The 7 comes out of the structure itself, so its definition reached the compiler intact.
  EXPECT_EQ(word["output"], "7\n");
}

TEST_F(RunCode, LanguageErrors) {
  EXPECT_EQ(run("kotlin", "x"), err_text("Unknown language: kotlin"));
  // The space is neither trimmed for matching nor dropped from the message, hence the two spaces
  // after the colon.
  EXPECT_EQ(run(" python", "x"), err_text("Unknown language:  python"));
  // A refused language must stop the command before it reports progress or writes a source file.
  EXPECT_TRUE(runner_->events().empty());
  EXPECT_EQ(work_files(), std::vector<std::string>{});
  // Argument errors are worded differently from language errors: a missing key and a value of the
  // wrong type each name the argument and the command.
  EXPECT_EQ(runner_->call("run_code", Json{{"language", "c"}}),
            err_text("invalid args `code` for command `run_code`: command run_code missing required key code"));
  EXPECT_EQ(runner_->call("run_code", Json{{"language", "c"}, {"code", "x"}, {"input", 5}}),
            err_text("invalid args `input` for command `run_code`: invalid type: integer `5`, expected a string"));
}

TEST_F(RunCode, AnInstalledToolchainSendsNoProgress) {
  // SetUp has already put the toolchains in place, so there is nothing to install and no event to
  // send.
  ASSERT_TRUE(run("python", "print(1)"));
  EXPECT_TRUE(runner_->events().empty());
}

// Polls every 20 ms until the condition holds or the limit passes. The condition is tested before
// the clock, so one that already holds returns at once. The steady clock keeps the limit
// unaffected by changes to the system time.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST_F(RunCode, AnEndlessProgramIsStoppedAtTheTimeBound) {
  // Long enough for an interpreter or compiler to start on a loaded machine and print its line.
  runner_->app().state().manage(std::make_shared<languages::OneShotRuns>(std::chrono::milliseconds(8500)));
  const std::vector<std::pair<std::string, std::string>> loops = {
      {"python", "print('started', flush=True)\nwhile True:\n    pass\n"},
      {"c", "#include <stdio.h>\nint main(void) { printf(\"started\\n\"); fflush(stdout); for (;;) {} }"},
      // The loop runs in a child of the program: the whole group is stopped.
      {"javascript", "console.log('started');\nrequire('child_process').spawnSync('sh', ['-c', 'while :; do :; done'], {stdio: 'inherit'});"},
      // A child that left for a session of its own ends with the run too.
      {"python", "import os\nif os.fork() == 0:\n    os.setsid()\n    while True:\n        pass\nprint('started', flush=True)\nwhile True:\n    pass\n"},
  };
  // The cases share one runner, so each also shows that a stopped run does not hinder the next.
  for (const auto& [language, code] : loops) {
    SCOPED_TRACE(language);
    const auto t0 = std::chrono::steady_clock::now();
    auto r = run_ok(language, code);
    // Far above the 8.5 second bound, to allow for slow machines, yet finite, so a bound that is
    // ignored does not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    EXPECT_EQ(r["success"], false);
    // What the program printed before it was stopped is kept, which is why each program flushes
    // its line before looping.
    EXPECT_EQ(r["output"], "started\n");
    EXPECT_TRUE(r["error"].get<std::string>().starts_with(
        "Time limit exceeded: the program ran longer than 8500 ms and was stopped."))
        << r["error"];
    EXPECT_TRUE(work_files().empty());
    // Polled, since a killed process may take a moment to disappear after the result is returned.
    EXPECT_TRUE(eventually([&] { return processes_using(tmp_.path()).empty(); }));
  }
  // Whole seconds are written as seconds, with the singular for 1, while the 8500 ms above is no
  // whole number of seconds and stays in milliseconds.
  EXPECT_EQ(languages::time_limit_text(std::chrono::seconds(60)),
            "Time limit exceeded: the program ran longer than 60 seconds and was stopped.");
  EXPECT_EQ(languages::time_limit_text(std::chrono::seconds(1)),
            "Time limit exceeded: the program ran longer than 1 second and was stopped.");
}

// The compiler waits for ever on a header that is a FIFO nobody writes.
TEST_F(RunCode, ACompileThatNeverEndsIsStoppedAtTheTimeBound) {
  runner_->app().state().manage(std::make_shared<languages::OneShotRuns>(std::chrono::seconds(3)));
  const auto fifo = data_.path() / "never.h";
  // Must succeed, or the compiler would report a missing header at once and the time bound would
  // never be tested.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto r = run("c", "#include \"" + fifo.string() + "\"\nint main(void) { return 0; }\n");
  ASSERT_FALSE(r);
  // A compiler stopped at its bound fails the command with the compile lead-in, where a stopped
  // program gives a result with "success": false. The message also says "compiler" in place of
  // "program".
  EXPECT_EQ(r.error(),
            "Compilation failed: Compilation failed:\nTime limit exceeded: the compiler ran longer than 3 seconds and was "
            "stopped.");
  EXPECT_TRUE(eventually([&] { return processes_using(tmp_.path()).empty(); }));
}

TEST_F(RunCode, AProgramThatLeavesAProcessHoldingItsOutputEndsWithIt) {
  // Before, the run waited for the leftover's end of the pipes.
  auto r = run_ok("python",
                  "import os, time\nif os.fork() == 0:\n    time.sleep(60)\nelse:\n    print('parent done', flush=True)\n");
  EXPECT_EQ(r["success"], true);
  EXPECT_EQ(r["output"], "parent done\n");
  // The forked child sleeps for 60 seconds with the inherited output still open, so a time under
  // 30 seconds shows that the run ended with the parent and did not wait for the child.
  EXPECT_LT(r["execution_time"].get<std::uint64_t>(), 30000u);
  EXPECT_TRUE(eventually([&] { return processes_using(tmp_.path()).empty(); }));
}

TEST_F(RunCode, ARunInProgressAtShutdownLeavesNoProcessAndNoFile) {
  for (const std::string language : {"python", "c"}) {
    SCOPED_TRACE(language);
    // Each pass needs a fresh runner, because the previous pass shut its services down.
    runner_ = std::make_unique<CommandRunner>(data_.path());
    const std::string code = language == "python" ? "while True:\n    pass\n" : "int main(void) { for (;;) {} }";
    auto pending = runner_->start("run_code", Json{{"language", language}, {"code", code}});
    // Shutdown must meet a run that is under way, so wait until a process uses the work folder.
    // For C that process may be the compiler or the finished program; either has to be gone
    // afterwards.
    ASSERT_TRUE(eventually([&] { return !processes_using(tmp_.path()).empty(); }));
    ASSERT_FALSE(work_files().empty());
    shutdown_services(runner_->app());
    // The run was waited for: its program is gone and its files removed before shutdown ended.
    EXPECT_TRUE(processes_using(tmp_.path()).empty());
    // Checked once and not polled: shutdown_services must have finished the clean-up by the time
    // it returns.
    EXPECT_TRUE(work_files().empty());
    // The caller's future must be completed too; the bounded wait turns a stuck run into a failure
    // instead of a hang.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Dropped here because the assignment at the top of the loop builds the new runner before it
    // destroys the old one, and both would use the same data folder.
    runner_.reset();
  }
}

}  // namespace
}  // namespace tamsket
