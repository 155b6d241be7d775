/*
 * Drives run_code_interactive and its companion commands through a runner and judges them by the
 * process-output events they leave. A test starts a program under a session id, waits until the
 * events show it has reached a known point, then sends input or stops it. The helpers filter the
 * shared event list by session id, so several sessions in one test do not mix. The start call
 * answers while the program may still be running, so results are read only after waiting for an
 * exit event or an expected text.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "testing/command_runner.hpp"
#include "testing/processes.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::CommandRunner;
using testing::processes_using;
using testing::TempDir;
using Events = std::vector<testing::Event>;

// Gives the (type, data) pairs of one session in the order of their events. A payload that does
// not parse is skipped, but one that lacks an expected key throws from at().
std::vector<std::pair<std::string, std::string>> outputs(const Events& events, const std::string& id) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : events) {
    if (e.name != "process-output") continue;
    auto p = parse_json(e.payload);
    if (p && p->at("session_id") == id)
      out.emplace_back(p->at("output_type").get<std::string>(), p->at("data").get<std::string>());
  }
  return out;
}
// Joins the data of one type, so a text split over several events compares equal to the same text
// sent whole.
std::string text_of(const Events& events, const std::string& id, const std::string& type) {
  std::string s;
  for (const auto& [t, d] : outputs(events, id))
    if (t == type) s += d;
  return s;
}
// True once the session has an "exit" entry, whatever its code; a test that cares about the code
// reads the text of that entry.
bool exited(const Events& events, const std::string& id) {
  for (const auto& [t, d] : outputs(events, id))
    if (t == "exit") return true;
  return false;
}

class RunInteractive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolchains are in place before the runner exists, so the tests here do not depend on a
    // download.
    ASSERT_TRUE(testing::make_fake_toolchains(data_.path()));
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    runner_ = std::make_unique<CommandRunner>(data_.path());
  }
  void TearDown() override { runner_.reset(); }

  CommandResult start(const std::string& language, const std::string& code, const std::string& session,
                      std::optional<bool> source_maps = std::nullopt) {
    // An absent sourceMaps and an explicit false are different requests. The key is added only
    // when the optional holds a value, so both forms can be tested.
    Json args{{"language", language}, {"code", code}, {"sessionId", session}};
    if (source_maps) args["sourceMaps"] = *source_maps;
    return runner_->call("run_code_interactive", args);
  }
  TempDir data_, tmp_;
  std::unique_ptr<CommandRunner> runner_;
};

// Each program prompts without a line feed, reads a line, answers and exits with 0.
TEST_F(RunInteractive, EveryLanguagePromptsAnswersAndExits) {
  struct Case {
    std::string language, code;
  };
  // The table also varies the spelling of the names, such as "js" and "PHP", and gives the Java
  // program a public class that is not called Main.
  const std::vector<Case> cases = {
      {"c", "#include <stdio.h>\nint main(void) { char b[64]; printf(\"Name? \"); if (fgets(b, sizeof b, stdin)) printf(\"Hi %s\", b); return 0; }"},
      {"cpp", "#include <iostream>\n#include <string>\nint main() { std::string s; std::cout << \"Name? \"; std::getline(std::cin, s); std::cout << \"Hi \" << s << \"\\n\"; }"},
      {"java", "import java.util.Scanner;\npublic class Greeter { public static void main(String[] a) { System.out.print(\"Name? \"); System.out.flush();"
               " String s = new Scanner(System.in).nextLine(); System.out.println(\"Hi \" + s); } }"},
      {"js", "process.stdout.write('Name? '); process.stdin.once('data', d => { console.log('Hi ' + d.toString().trim()); process.exit(0); });"},
      {"PHP", "<?php echo 'Name? '; $l = fgets(STDIN); echo 'Hi ' . $l;"},
      {"python", "n = input('Name? '); print('Hi ' + n)"},
      {"PythonML", "n = input('Name? '); print('Hi ' + n)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Each case has its own id, such as "run-c" and "run-cpp", because all of them share one
    // runner and one event list.
    const std::string id = "run-" + c.language;
    ASSERT_EQ(start(c.language, c.code, id), "null");
    // Waiting for the exact prompt means that the program is about to read when the input is sent.
    // On a timeout the message shows both streams, which usually holds the reason.
    ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return text_of(ev, id, "stdout") == "Name? "; }))
        << text_of(runner_->events(), id, "stdout") << text_of(runner_->events(), id, "stderr");
    // "Ada" is sent without a line feed, yet the programs read a whole line, so they go on only
    // because the command adds one. The C and PHP programs print that line feed back as the end of
    // "Hi Ada".
    ASSERT_EQ(runner_->call("send_process_input", Json{{"sessionId", id}, {"input", "Ada"}}), "null");
    ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return exited(ev, id); }));
    auto events = runner_->events();
    EXPECT_EQ(text_of(events, id, "stdout"), "Name? Hi Ada\n");
    // The exit entry has to be the last one: output that arrived after it would be lost on a
    // listener that stops there.
    EXPECT_EQ(outputs(events, id).back(), (std::pair<std::string, std::string>{"exit", "Process exited with code: 0\n"}));
  }
}

TEST_F(RunInteractive, SourceMapsOnlyForJavaScriptWhenTrue) {
  // process.execArgv lists the options given to node itself and not those of the script, so the
  // program reports how it was started.
  const std::string code = "console.log(JSON.stringify(process.execArgv))";
  const std::vector<std::pair<std::optional<bool>, std::string>> cases = {
      {true, "[\"--enable-source-maps\"]\n"}, {false, "[]\n"}, {std::nullopt, "[]\n"}};
  int n = 0;
  for (const auto& [flag, expected] : cases) {
    const std::string id = "sm" + std::to_string(n++);
    ASSERT_EQ(start("javascript", code, id, flag), "null");
    ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return exited(ev, id); }));
    EXPECT_EQ(text_of(runner_->events(), id, "stdout"), expected);
  }
  // Another language ignores it.
  ASSERT_EQ(start("python", "print('ok')", "sm-py", true), "null");
  ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return exited(ev, "sm-py"); }));
  EXPECT_EQ(text_of(runner_->events(), "sm-py", "stdout"), "ok\n");
}

TEST_F(RunInteractive, ErrorsBeforeTheProgramStartsRegisterNothing) {
  EXPECT_EQ(start("Kotlin", "x", "k"), err_text("Unknown language: Kotlin"));
  // The undeclared x makes the compiler fail. The call returns that error directly, and the prefix
  // appears twice in its text.
  auto compile = start("c", "int main() { return x; }", "bad");
  ASSERT_FALSE(compile);
  EXPECT_EQ(compile.error().rfind("Compilation failed: Compilation failed:\n", 0), 0u) << compile.error();
  // Input to the failed session's id is refused, so the failed compile left no session behind.
  EXPECT_EQ(runner_->call("send_process_input", Json{{"sessionId", "bad"}, {"input", "x"}}),
            err_text("Process session not found: bad"));
  // A string is refused and not converted to a boolean, even though the source maps setting has no
  // effect on C.
  EXPECT_EQ(runner_->call("run_code_interactive", Json{{"language", "c"}, {"code", "x"}, {"sessionId", "s"},
                                                      {"sourceMaps", "yes"}}),
            err_text("invalid args `sourceMaps` for command `run_code_interactive`: invalid type: string \"yes\", "
                     "expected a boolean"));
  EXPECT_TRUE(outputs(runner_->events(), "bad").empty());
}

TEST_F(RunInteractive, JavaRunsItsOwnClassNeverAnEarlierRunsMain) {
  // An earlier run leaves its classes behind; a later run with another public class must
  // start its own class, not a Main.class found lying in the work folder.
  ASSERT_EQ(start("java", "public class Main { public static void main(String[] a) { System.out.println(\"old\"); } }", "j1"),
            "null");
  // The first program has to finish before the second starts, so that its compiled class is
  // already there to be picked up by mistake.
  ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return exited(ev, "j1"); }));
  ASSERT_EQ(start("java", "public class Fresh { public static void main(String[] a) { System.out.println(\"fresh\"); } }", "j2"),
            "null");
  ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return exited(ev, "j2"); }));
  EXPECT_EQ(text_of(runner_->events(), "j2", "stdout"), "fresh\n");
}

TEST_F(RunInteractive, TerminateStopsARunningProgram) {
  ASSERT_EQ(start("python", "import time\nprint('up')\ntime.sleep(60)", "t"), "null");
  // The script prints without flushing and then sleeps, so this wait relies on output being passed
  // on while the program is still running.
  ASSERT_TRUE(runner_->wait_for_events([&](const Events& ev) { return text_of(ev, "t", "stdout") == "up\n"; }));
  EXPECT_EQ(runner_->call("terminate_process", Json{{"sessionId", "t"}}), "null");
  // The session is gone as soon as the first stop has answered, so a second stop and any later
  // input both get the not-found error.
  EXPECT_EQ(runner_->call("terminate_process", Json{{"sessionId", "t"}}), err_text("Process session not found: t"));
  EXPECT_EQ(runner_->call("send_process_input", Json{{"sessionId", "t"}, {"input", "x"}}),
            err_text("Process session not found: t"));
}

// Polls every 20 milliseconds for up to 30 seconds. The condition is tested before the clock, so
// one that already holds returns at once.
bool eventually(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The compiler waits for ever on a header that is a FIFO nobody writes: Stop ends the
// compile, the call answers and the program never starts.
TEST_F(RunInteractive, ACompileThatNeverEndsAnswersStop) {
  const auto fifo = data_.path() / "never.h";
  // Opening a FIFO for reading blocks until someone opens it for writing, which stalls the
  // compiler at the #include without using any processor time.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // start() gives a future instead of waiting for the answer; a plain call would block here, since
  // the compile does not end by itself.
  auto pending = runner_->start("run_code_interactive",
                                Json{{"language", "c"},
                                     {"code", "#include \"" + fifo.string() + "\"\nint main(void) { return 0; }\n"},
                                     {"sessionId", "c"}});
  // A process using the temporary folder shows that the compile is under way. Stopping earlier
  // could meet a session that does not exist yet.
  ASSERT_TRUE(eventually([&] { return !processes_using(tmp_.path()).empty(); }));
  // The stop is accepted under the caller's session id although the program itself has not
  // started, so the id already covers the compile.
  EXPECT_EQ(runner_->call("terminate_process", Json{{"sessionId", "c"}}), "null");
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The stopped call answers with an error, so the caller cannot mistake it for a program that
  // started.
  EXPECT_FALSE(pending.get());
  // Waits for the compiler's processes to disappear as well, since an answered call alone would
  // not prove that they ended.
  EXPECT_TRUE(eventually([&] { return processes_using(tmp_.path()).empty(); }));
  EXPECT_EQ(runner_->call("terminate_process", Json{{"sessionId", "c"}}), err_text("Process session not found: c"));
}

}  // namespace
}  // namespace tamsket
