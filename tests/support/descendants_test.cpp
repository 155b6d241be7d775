// Nothing a run, a session or a terminal started outlives the harness, whether it is
// asked to stop (its teardown runs) or killed outright (its guardian ends what is left).
#include "support/descendants.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "support/fs.hpp"
#include "support/json.hpp"
#include "support/subprocess.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Gone, or ended and only waiting to be collected by whoever adopted it.
bool gone(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A harness running a script that the test writes line by line, reading its answers.
class LiveHarness {
 public:
  // `before` runs the harness (unshare, say); `env` is set on top of TMPDIR.
  LiveHarness(const fs::path& data, const fs::path& tmp, std::vector<std::string> before = {},
              std::vector<std::pair<std::string, std::string>> env = {}) {
    // SIGINT and SIGQUIT at their defaults, however the suite was started (a background
    // job of a shell starts with both ignored, and the program keeps an inherited ignore).
    subprocess::Options o{.argv = {"env", "--default-signal=INT,QUIT"}};
    o.argv.insert(o.argv.end(), before.begin(), before.end());
    o.argv.insert(o.argv.end(), {TAMSKET_HARNESS, "--data", data.string(), "-"});
    o.env_set = {{"TMPDIR", tmp.string()}};
    o.env_set.insert(o.env_set.end(), env.begin(), env.end());
    // Its own group, as a program started from a terminal: a kill of the group reaches
    // only it.
    o.new_process_group = true;
    o.stderr_mode = subprocess::Stdio::Inherit;
    auto child = subprocess::spawn(o);
    EXPECT_TRUE(child) << child.error().message;
    if (child) child_.emplace(std::move(*child));
  }
  ~LiveHarness() {
    if (child_) (void)child_->kill_and_wait();
  }

  pid_t pid() const { return child_->pid(); }
  subprocess::Child& child() { return *child_; }

  void send(const std::string& line) { ASSERT_TRUE(write_all(child_->stdin_fd(), line + "\n")); }
  void end_script() { ::close(child_->take_stdin().release()); }

  // Its guardians: the children named so.
  std::vector<pid_t> guardians() const {
    std::vector<pid_t> found;
    for (const auto& p : descendants::list_processes())
      if (p.ppid == child_->pid() && p.name == "tamsket-guard") found.push_back(p.pid);
    return found;
  }

  // The first line not looked at yet that matches, within a generous bound.
  std::optional<std::smatch> wait_for(const std::regex& re) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      for (; next_ < lines_.size(); ++next_) {
        std::smatch m;
        if (std::regex_search(lines_[next_], m, re)) {
          ++next_;
          return m;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{child_->stdout_fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::read(child_->stdout_fd(), buf, sizeof buf);
      if (n <= 0) break;
      pending_.append(buf, static_cast<std::size_t>(n));
      for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
        lines_.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
      }
    }
    ADD_FAILURE() << "no line matched; lines: " << ::testing::PrintToString(lines_);
    return std::nullopt;
  }

 private:
  std::optional<subprocess::Child> child_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string pending_;
};

// Lines of Python moved right by `by` spaces.
std::string indent(const std::string& lines, int by) {
  std::string out, pad(static_cast<std::size_t>(by), ' ');
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) out += pad + line + "\n";
  return out;
}

pid_t to_pid(const std::ssub_match& m) { return static_cast<pid_t>(std::stol(m.str())); }

class Teardown : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::make_fake_toolchains(data_.path())); }

  fs::path work_folder() const { return tmp_.path() / fmt::format("halvik-compiler-{}", ::getuid()); }

  // Starts a forking session (whose second child leaves its group and session when
  // `detached` is set), a terminal with background jobs (`&`, `nohup`, `setsid`, `setsid
  // -f`, two of them holding the terminal) and, last, an endless one-shot run that forked
  // twice, once into a session of its own; returns every process of them, all running.
  std::vector<pid_t> start_everything(LiveHarness& h, bool detached) {
    std::vector<pid_t> pids;
    const std::string session =
        "import os, time\\n"
        "def child(leave):\\n"
        "    c = os.fork()\\n"
        "    if c == 0:\\n"
        "        if leave: os.setsid()\\n"
        "        time.sleep(600)\\n"
        "        os._exit(0)\\n"
        "    return c\\n"
        "a = child(False)\\n"
        "b = child(" + std::string(detached ? "True" : "False") + ")\\n"
        // One text, one write: the session may hand on each write as its own event.
        "print(f'S {os.getpid()} {a} {b}', flush=True)\\n"
        "time.sleep(600)\\n";
    h.send(R"(run_code_interactive {"language":"python","sessionId":"s","code":")" + session + "\"}");
    auto s = h.wait_for(std::regex(R"(^event process-output .*"S (\d+) (\d+) (\d+))"));
    if (!s) return {};
    for (int i = 1; i <= 3; ++i) pids.push_back(to_pid((*s)[i]));

    h.send("create_terminal_session");
    auto id = h.wait_for(std::regex(R"(^ok "([0-9a-f-]{36})\")"));
    if (!id) return {};
    const fs::path detached_pid = data_.path() / "setsid.pid", forked_pid = data_.path() / "setsid-f.pid";
    const auto writes_pid = [](const fs::path& file) {
      return "sh -c 'echo $$ > " + file.string() + ".part; mv " + file.string() + ".part " + file.string() +
             "; exec sleep 604'";
    };
    const std::string jobs = "sleep 603 & echo BG $!\r"
                             "nohup sleep 602 >/dev/null 2>&1 &\r echo JOB $! SH $$\r"
                             "setsid " + writes_pid(detached_pid) + " >/dev/null 2>&1 &\r"
                             "setsid -f " + writes_pid(forked_pid) + "\r";
    h.send("write_to_terminal " + Json{{"sessionId", (*id)[1].str()}, {"data", jobs}}.dump());
    auto bg = h.wait_for(std::regex(R"(^event terminal-output .*BG (\d+))"));
    if (!bg) return {};
    pids.push_back(to_pid((*bg)[1]));
    auto job = h.wait_for(std::regex(R"(^event terminal-output .*JOB (\d+) SH (\d+))"));
    if (!job) return {};
    pids.push_back(to_pid((*job)[1]));
    pids.push_back(to_pid((*job)[2]));
    for (const auto& file : {detached_pid, forked_pid}) {
      EXPECT_TRUE(wait_until([&] { return fs::exists(file); }, std::chrono::seconds(60))) << file;
      std::ifstream in(file);
      for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
      fs::remove(file);
    }

    const fs::path pid_file = data_.path() / "run.pids";
    const std::string run =
        "import os, time\\n"
        "c = os.fork()\\n"
        "if c == 0:\\n"
        "    time.sleep(600)\\n"
        "d = os.fork()\\n"
        "if d == 0:\\n"
        "    os.setsid()\\n"
        "    time.sleep(600)\\n"
        "open(" + json_quote(pid_file.string() + ".part") + ", 'w').write(f'{os.getpid()} {c} {d}')\\n"
        "os.rename(" + json_quote(pid_file.string() + ".part") + ", " + json_quote(pid_file.string()) + ")\\n"
        "while True: pass\\n";
    h.send(R"(run_code {"language":"python","code":")" + run + "\"}");
    EXPECT_TRUE(wait_until([&] { return fs::exists(pid_file); }, std::chrono::seconds(60)));
    std::ifstream in(pid_file);
    for (long p; in >> p;) pids.push_back(static_cast<pid_t>(p));
    fs::remove(pid_file);
    EXPECT_EQ(pids.size(), kStarted);
    for (pid_t p : pids) EXPECT_FALSE(gone(p)) << p;
    return pids;
  }

  static constexpr std::size_t kStarted = 11;

  // A JSON string's text as it goes inside the code's JSON text (escaped once more).
  static std::string json_quote(const std::string& text) {
    const std::string once = Json(text).dump();
    const std::string twice = Json(once).dump();
    return twice.substr(1, twice.size() - 2);
  }

  TempDir data_, tmp_;
};

TEST_F(Teardown, AStopSignalRunsTheTeardownAndEndsEverything) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string what = ::sigabbrev_np(signo);
    LiveHarness h(data_.path(), tmp_.path());
    // The session's second child leaves its group and session: the teardown ends it too.
    const auto pids = start_everything(h, true);
    ASSERT_EQ(pids.size(), kStarted) << what;
    ASSERT_EQ(::kill(h.pid(), signo), 0);
    auto status = h.child().wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 128 + signo) << what;
    // The teardown has ended them before the harness exited; only their collection may lag.
    EXPECT_TRUE(wait_until([&] { return std::all_of(pids.begin(), pids.end(), gone); }, std::chrono::seconds(10)))
        << what;
    for (pid_t p : pids) EXPECT_TRUE(gone(p)) << what << " " << p;
  }
}

// Started by `nohup`, it outlives its terminal's hang-up.
TEST_F(Teardown, AnInheritedIgnoreOfSIGHUPIsKept) {
  LiveHarness h(data_.path(), tmp_.path(), {"nohup"});
  h.send("get_platform");
  ASSERT_TRUE(h.wait_for(std::regex(R"(^ok "linux")")));
  ASSERT_EQ(::kill(h.pid(), SIGHUP), 0);
  h.send("get_platform");
  ASSERT_TRUE(h.wait_for(std::regex(R"(^ok "linux")")));
  h.end_script();
  auto status = h.child().wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST_F(Teardown, KilledOutrightItLeavesNothingRunning) {
  std::vector<pid_t> pids;
  {
    LiveHarness h(data_.path(), tmp_.path());
    pids = start_everything(h, false);
    ASSERT_EQ(pids.size(), kStarted);
    ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
    ASSERT_TRUE(h.child().wait());
  }
  // Nothing of the harness runs any more: its guardian ends what it left behind.
  EXPECT_TRUE(wait_until([&] { return std::all_of(pids.begin(), pids.end(), gone); }, std::chrono::seconds(10)));
  for (pid_t p : pids) EXPECT_TRUE(gone(p)) << p;

  // The one-shot run had no chance to remove its source; the next start does.
  const auto named = [&](const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_folder())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> markers;
  for (const auto& name : named(""))
    if (name.ends_with(".run")) markers.push_back(name);
  ASSERT_EQ(markers.size(), 1u) << ::testing::PrintToString(named(""));
  const std::string run = markers[0].substr(0, markers[0].size() - 4);
  EXPECT_EQ(named(run), (std::vector<std::string>{run + ".py", run + ".run"}));
  subprocess::Options o{.argv = {TAMSKET_HARNESS, "--data", data_.path().string(), "get_platform"}};
  o.env_set = {{"TMPDIR", tmp_.path().string()}};
  auto next = subprocess::run(o, {}, {.timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->out, "ok \"linux\"\n");
  EXPECT_TRUE(named(run).empty()) << ::testing::PrintToString(named(run));
  EXPECT_EQ(named("").size(), 1u) << "the session's source stays: " << ::testing::PrintToString(named(""));
}

// However the program is killed, nothing it started runs on: a kill only it sees, a kill
// of its whole group (as `timeout -s KILL` and supervisors send), and a kill that reaches a
// guardian first.
TEST_F(Teardown, AKillOfAnyKindLeavesNothingRunning) {
  struct Kill {
    std::string what;
    std::function<void(LiveHarness&)> send;
  };
  const std::vector<Kill> kills = {
      {"SIGKILL", [](LiveHarness& h) { ASSERT_EQ(::kill(h.pid(), SIGKILL), 0); }},
      {"SIGQUIT", [](LiveHarness& h) { ASSERT_EQ(::kill(h.pid(), SIGQUIT), 0); }},
      {"a kill of the program's group", [](LiveHarness& h) { ASSERT_EQ(::kill(-h.pid(), SIGKILL), 0); }},
      {"the guardian first",
       [](LiveHarness& h) {
         const auto guardians = h.guardians();
         ASSERT_FALSE(guardians.empty());
         ASSERT_EQ(::kill(guardians.front(), SIGKILL), 0);
         ASSERT_TRUE(wait_until([&] { return gone(guardians.front()); }, std::chrono::seconds(10)));
         ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
       }},
  };
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.what);
    LiveHarness h(data_.path(), tmp_.path());
    const auto pids = start_everything(h, true);
    ASSERT_EQ(pids.size(), kStarted);
    kill.send(h);
    ASSERT_TRUE(h.child().wait());
    EXPECT_TRUE(wait_until([&] { return std::all_of(pids.begin(), pids.end(), gone); }, std::chrono::seconds(10)));
    for (pid_t p : pids) EXPECT_TRUE(gone(p)) << p;
  }
}

TEST_F(Teardown, TerminateTerminalWithABackgroundJobThenTheEnd) {
  LiveHarness h(data_.path(), tmp_.path());
  h.send("create_terminal_session");
  auto id = h.wait_for(std::regex(R"(^ok "([0-9a-f-]{36})\")"));
  ASSERT_TRUE(id);
  const std::string session = (*id)[1].str();
  h.send("write_to_terminal " + Json{{"sessionId", session}, {"data", "sleep 600 &\r echo JOB $! SH $$\r"}}.dump());
  auto job = h.wait_for(std::regex(R"(^event terminal-output .*JOB (\d+) SH (\d+))"));
  ASSERT_TRUE(job);
  const std::vector<pid_t> pids{to_pid((*job)[1]), to_pid((*job)[2])};
  h.send("terminate_terminal " + Json{{"sessionId", session}}.dump());
  h.end_script();
  // The end of the script is the program's end: it does not wait for the job.
  auto status = h.child().wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(wait_until([&] { return std::all_of(pids.begin(), pids.end(), gone); }, std::chrono::seconds(10)));
  for (pid_t p : pids) EXPECT_TRUE(gone(p)) << p;
}

// The session of an unrelated program, started by the test, that got the number of a
// closed terminal's shell (forced through the kernel's last pid): its members, and its
// leader.
struct Unrelated {
  std::optional<subprocess::Child> leader;
  std::vector<pid_t> pids;
  ~Unrelated() {
    for (pid_t p : pids) ::kill(p, SIGKILL);
    if (leader) (void)leader->kill_and_wait();
  }
};

enum class Numbered { kStarted, kCannotChoose, kMissed };

// Tried again until it gets the number (others on the machine may take it first, many times
// under load) or a generous bound passes.
Numbered start_session_numbered(pid_t wanted, Unrelated& out) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    {
      std::ofstream last("/proc/sys/kernel/ns_last_pid");
      if (!last) return Numbered::kCannotChoose;
      last << wanted - 1;
      if (!last.flush()) return Numbered::kCannotChoose;
    }
    // Not a group leader, so setsid leaves its group in place: its pid is the session's id.
    subprocess::Options o{.argv = {"setsid", "sh", "-c", "sleep 600 & a=$!; sleep 600 & echo $$ $a $!; wait"}};
    o.stdin_mode = subprocess::Stdio::Null;
    auto child = subprocess::spawn(o);
    if (!child) return Numbered::kMissed;
    if (child->pid() != wanted) {
      (void)child->kill_and_wait();
      continue;  // someone else on the machine took it first
    }
    std::string line;
    char c;
    while (::read(child->stdout_fd(), &c, 1) == 1 && c != '\n') line += c;
    std::istringstream in(line);
    out.pids.clear();
    for (long p; in >> p;) out.pids.push_back(static_cast<pid_t>(p));
    out.leader.emplace(std::move(*child));
    return out.pids.size() == 3 && out.pids[0] == wanted ? Numbered::kStarted : Numbered::kMissed;
  }
  return Numbered::kMissed;
}

TEST_F(Teardown, AClosedTerminalsSessionIdReusedByAnUnrelatedSessionIsLeftIntact) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "after SIGKILL" : "after the orderly end");
    LiveHarness h(data_.path(), tmp_.path());
    h.send("create_terminal_session");
    auto id = h.wait_for(std::regex(R"(^ok "([0-9a-f-]{36})\")"));
    ASSERT_TRUE(id);
    h.send("write_to_terminal " + Json{{"sessionId", (*id)[1].str()}, {"data", "echo SH $$\r exit\r"}}.dump());
    auto shell = h.wait_for(std::regex(R"(^event terminal-output .*SH (\d+))"));
    ASSERT_TRUE(shell);
    ASSERT_TRUE(h.wait_for(std::regex(R"(^event terminal-output .*Terminal session closed)")));
    // The shell is collected now: its number is free.
    ASSERT_TRUE(wait_until([&] { return !descendants::process_info(to_pid((*shell)[1])); }, std::chrono::seconds(10)));
    Unrelated other;
    const Numbered numbered = start_session_numbered(to_pid((*shell)[1]), other);
    // Only a user who may not choose pids passes over it; where one may (root, as in CI),
    // not getting the number is a failure, not a skip that counts as passed.
    if (numbered == Numbered::kCannotChoose && ::geteuid() != 0) GTEST_SKIP() << "the next pid cannot be chosen here";
    ASSERT_EQ(numbered, Numbered::kStarted) << "the closed shell's number was never had again";
    const auto guardians = h.guardians();
    if (killed) {
      ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
    } else {
      h.end_script();
    }
    ASSERT_TRUE(h.child().wait());
    // The guardians have done what they do at the end once they are gone.
    EXPECT_TRUE(wait_until([&] { return std::all_of(guardians.begin(), guardians.end(), gone); },
                           std::chrono::seconds(10)));
    for (pid_t p : other.pids) EXPECT_FALSE(gone(p)) << p;
  }
}

// The folder of the harness's own cgroup, when the system gave it one.
std::optional<fs::path> own_cgroup_of(LiveHarness& h) {
  // Once it answers, it has taken charge.
  h.send("get_platform");
  if (!h.wait_for(std::regex(R"(^ok "linux")"))) return std::nullopt;
  const pid_t pid = h.pid();
  std::ifstream in(fmt::format("/proc/{}/cgroup", pid));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("0::")) continue;
    const std::string name = fmt::format("/tamsket-{}", pid);
    if (!line.ends_with(name)) return std::nullopt;
    std::ifstream mounts("/proc/self/mounts");
    for (std::string m; std::getline(mounts, m);) {
      std::istringstream fields(m);
      std::string dev, point, type;
      if (fields >> dev >> point >> type && type == "cgroup2") return fs::path(point + line.substr(3));
    }
  }
  return std::nullopt;
}

class InItsOwnCgroup : public Teardown {
 protected:
  // A session whose grandchild detaches (a session of its own, its parent gone) and says
  // its pid once it has.
  pid_t start_escape(LiveHarness& h) {
    const fs::path file = data_.path() / "escaped.pid";
    const std::string code =
        "import os, time\\n"
        "if os.fork() == 0:\\n"
        "    os.setsid()\\n"
        "    if os.fork() == 0:\\n"
        "        open(" + json_quote(file.string() + ".part") + ", 'w').write(str(os.getpid()))\\n"
        "        os.rename(" + json_quote(file.string() + ".part") + ", " + json_quote(file.string()) + ")\\n"
        "        time.sleep(600)\\n"
        "    os._exit(0)\\n"
        "time.sleep(600)\\n";
    h.send(R"(run_code_interactive {"language":"python","sessionId":"e","code":")" + code + "\"}");
    EXPECT_TRUE(wait_until([&] { return fs::exists(file); }, std::chrono::seconds(60)));
    std::ifstream in(file);
    long pid = 0;
    in >> pid;
    fs::remove(file);
    return static_cast<pid_t>(pid);
  }
};

// Killed the moment a process escaped, before anyone could have looked: the cgroup holds it.
TEST_F(InItsOwnCgroup, AnEscapeJustBeforeTheKillEndsToo) {
  LiveHarness h(data_.path(), tmp_.path());
  if (!own_cgroup_of(h)) GTEST_SKIP() << "no cgroup of its own on this system";
  const pid_t escaped = start_escape(h);
  ASSERT_GT(escaped, 0);
  ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
  ASSERT_TRUE(h.child().wait());
  EXPECT_TRUE(wait_until([&] { return gone(escaped); }, std::chrono::seconds(10)));
}

// Its guardians killed with it (`pkill -9 -f`): the next start ends what it left, and
// removes its cgroup.
TEST_F(InItsOwnCgroup, WhatAKillOfEverythingLeftEndsWithTheNextStart) {
  pid_t escaped = 0;
  std::optional<fs::path> folder;
  {
    LiveHarness h(data_.path(), tmp_.path());
    folder = own_cgroup_of(h);
    if (!folder) GTEST_SKIP() << "no cgroup of its own on this system";
    escaped = start_escape(h);
    ASSERT_GT(escaped, 0);
    const auto guardians = h.guardians();
    ASSERT_EQ(guardians.size(), 2u);
    for (pid_t g : guardians) ASSERT_EQ(::kill(g, SIGKILL), 0);
    ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
    ASSERT_TRUE(h.child().wait());
  }
  ASSERT_FALSE(gone(escaped));
  subprocess::Options o{.argv = {TAMSKET_HARNESS, "--data", data_.path().string(), "get_platform"}};
  o.env_set = {{"TMPDIR", tmp_.path().string()}};
  auto next = subprocess::run(o, {}, {.timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->out, "ok \"linux\"\n");
  EXPECT_TRUE(wait_until([&] { return gone(escaped); }, std::chrono::seconds(10)));
  EXPECT_FALSE(fs::exists(*folder));
}

// Each run is held whole, however what it started detached, and nothing else is ended.
class OwnedWhole : public Teardown {
 public:
  // For the table's cases.
  using Teardown::data_;
  using Teardown::tmp_;

  // Waits for a file a program writes (NAME.part, then renamed) and reads its words.
  std::vector<std::string> read_when_written(const fs::path& file) {
    EXPECT_TRUE(wait_until([&] { return fs::exists(file); }, std::chrono::seconds(60))) << file;
    std::ifstream in(file);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    fs::remove(file);
    return words;
  }
  // Python that writes `what` (a Python expression) to `file` as the test reads it.
  static std::string writes(const fs::path& file, const std::string& what) {
    const std::string part = Json(file.string() + ".part").dump(), whole = Json(file.string()).dump();
    return "open(" + part + ", 'w').write(str(" + what + "))\nos.rename(" + part + ", " + whole + ")\n";
  }
  // Python whose child leaves for a session of its own, writes its pid to `file` and stays, while
  // the parent prints "parent done" and exits.
  static std::string detached_child(const fs::path& file) {
    return "import os, time\n"
           "r, w = os.pipe()\n"
           "if os.fork() == 0:\n"
           "    os.setsid()\n" +
           indent(writes(file, "os.getpid()"), 4) +
           "    os.write(w, b'x')\n"
           "    while True: time.sleep(0.05)\n"
           "os.read(r, 1)\n"
           "print('parent done')\n";
  }
  static bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  static bool binds(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
  }
  static std::string command(const std::string& name, const Json& args) { return name + " " + args.dump(); }
};

TEST_F(OwnedWhole, EachRunIsEndedWholeAndNothingElse) {
  struct Case {
    std::string what;
    std::function<void(OwnedWhole&)> check;
  };
  const std::vector<Case> cases = {
      {"Stop of a double-fork daemon frees its port",
       [](OwnedWhole& t) {
         LiveHarness h(t.data_.path(), t.tmp_.path());
         const fs::path file = t.data_.path() / "daemon";
         const std::string code =
             "import os, socket, time\n"
             "if os.fork() == 0:\n"
             "    os.setsid()\n"
             "    if os.fork() == 0:\n"
             "        s = socket.socket()\n"
             "        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
             "        s.bind(('127.0.0.1', 0))\n"
             "        s.listen()\n" +
             indent(writes(file, "f'{os.getpid()} {s.getsockname()[1]}'"), 8) +
             "        while True: s.accept()[0].close()\n"
             "    os._exit(0)\n"
             "time.sleep(600)\n";
         h.send(command("run_code_interactive", {{"language", "python"}, {"sessionId", "d"}, {"code", code}}));
         const auto words = t.read_when_written(file);
         ASSERT_EQ(words.size(), 2u);
         const pid_t daemon = static_cast<pid_t>(std::stol(words[0]));
         const int port = std::stoi(words[1]);
         ASSERT_TRUE(accepts(port));
         h.send(command("terminate_process", {{"sessionId", "d"}}));
         ASSERT_TRUE(h.wait_for(std::regex(R"(^ok null$)")));
         ASSERT_TRUE(h.wait_for(std::regex(R"(^ok null$)")));
         // Free when the Stop has answered: the next run can serve the same port.
         EXPECT_FALSE(accepts(port));
         EXPECT_TRUE(binds(port));
         EXPECT_TRUE(gone(daemon));
       }},
      {"the bound ends a detached child at once after its parent exits",
       [](OwnedWhole& t) {
         LiveHarness h(t.data_.path(), t.tmp_.path());
         const fs::path file = t.data_.path() / "detached";
         const std::string code = detached_child(file);
         h.send(command("run_code", {{"language", "python"}, {"code", code}}));
         auto answer = h.wait_for(std::regex(R"(^ok (\{.*\})$)"));
         ASSERT_TRUE(answer);
         const auto words = t.read_when_written(file);
         ASSERT_EQ(words.size(), 1u);
         // The main program finished in time: its output and its success, not the bound's text.
         const Json result = Json::parse((*answer)[1].str());
         EXPECT_EQ(result["output"], "parent done\n");
         EXPECT_EQ(result["success"], true);
         EXPECT_TRUE(result["error"].is_null()) << result.dump();
         EXPECT_TRUE(gone(static_cast<pid_t>(std::stol(words[0]))));
       }},
      {"SIGTERM with a detached run pending ends within a second",
       [](OwnedWhole& t) {
         LiveHarness h(t.data_.path(), t.tmp_.path());
         const fs::path file = t.data_.path() / "pending";
         // The parent leaves its child, of a session of its own, holding the run's output open.
         const std::string code = detached_child(file);
         h.send(command("run_code", {{"language", "python"}, {"code", code}}));
         const auto words = t.read_when_written(file);
         ASSERT_EQ(words.size(), 1u);
         const pid_t child = static_cast<pid_t>(std::stol(words[0]));
         // Its parent gone: an orphan now (adopted by the program), unless already ended with
         // the run.
         ASSERT_TRUE(wait_until(
             [&] {
               const auto p = descendants::process_info(child);
               return !p || p->state == 'Z' || p->ppid == h.pid();
             },
             std::chrono::seconds(60)));
         const auto sent = std::chrono::steady_clock::now();
         ASSERT_EQ(::kill(h.pid(), SIGTERM), 0);
         ASSERT_TRUE(h.child().wait());
         // It used to wait out the runs' whole grace (10 s) for output the detached child
         // held open; the bound here leaves room for a loaded machine.
         EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
         EXPECT_TRUE(gone(child));
       }},
      {"a grandchild that joins the program's group ends at Stop and at SIGKILL",
       [](OwnedWhole& t) {
         for (const bool stop : {true, false}) {
           SCOPED_TRACE(stop ? "Stop" : "SIGKILL");
           LiveHarness h(t.data_.path(), t.tmp_.path());
           const fs::path file = t.data_.path() / "joined";
           const std::string code =
               "import os, time\n"
               "group = os.getpgid(os.getppid())\n"
               "if os.fork() == 0:\n"
               "    if os.fork() == 0:\n"
               "        try:\n"
               "            os.setpgid(0, group)\n"
               "        except OSError:\n"
               "            pass\n" +
               indent(writes(file, "f'{os.getpid()} {os.getpgrp()}'"), 8) +
               "        time.sleep(600)\n"
               "    os._exit(0)\n"
               "time.sleep(600)\n";
           h.send(command("run_code_interactive", {{"language", "python"}, {"sessionId", "g"}, {"code", code}}));
           const auto words = t.read_when_written(file);
           ASSERT_EQ(words.size(), 2u);
           const pid_t grandchild = static_cast<pid_t>(std::stol(words[0]));
           // A run leads a session of its own: the program's group is out of its reach.
           EXPECT_NE(std::stol(words[1]), ::getpgid(h.pid()));
           if (stop) {
             h.send(command("terminate_process", {{"sessionId", "g"}}));
             ASSERT_TRUE(h.wait_for(std::regex(R"(^ok null$)")));
             ASSERT_TRUE(h.wait_for(std::regex(R"(^ok null$)")));
             EXPECT_TRUE(gone(grandchild));
           } else {
             ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
             ASSERT_TRUE(h.child().wait());
             EXPECT_TRUE(wait_until([&] { return gone(grandchild); }, std::chrono::seconds(10)));
           }
         }
       }},
      {"a start beside another in a pid namespace ends nothing of it",
       [](OwnedWhole& t) {
         // The start inside sees none of the processes outside: a sweep that took "no such
         // process here" for "its owner is gone" would end the first start. Its own number is
         // one outside has too (this test's), so that starts of earlier versions beside this
         // run, which judge by the number, leave it alone.
         const pid_t inner = ::getpid();
         const std::vector<std::string> in_namespace = {
             "unshare", "-p", "-f", "--mount-proc", "sh", "-c",
             fmt::format("echo {} > /proc/sys/kernel/ns_last_pid && \"$@\"; exit $?", inner - 1), "sh"};
         const std::string echo = "import sys\nfor line in sys.stdin: print('echo', line.strip(), flush=True)\n";
         const auto answers = [&](LiveHarness& h, const std::string& word) {
           h.send(command("send_process_input", {{"sessionId", "e"}, {"input", word + "\n"}}));
           return h.wait_for(std::regex("^event process-output .*echo " + word)).has_value();
         };
         for (const bool first_inside : {false, true}) {
           SCOPED_TRACE(first_inside ? "the first in a pid namespace" : "the second in a pid namespace");
           if (::geteuid() != 0) GTEST_SKIP() << "a pid namespace needs root here";
           TempDir other;
           ASSERT_TRUE(testing::make_fake_toolchains(other.path()));
           LiveHarness first(t.data_.path(), t.tmp_.path(), first_inside ? in_namespace : std::vector<std::string>{});
           first.send(command("run_code_interactive", {{"language", "python"}, {"sessionId", "e"}, {"code", echo}}));
           ASSERT_TRUE(first.wait_for(std::regex(R"(^ok null$)")));
           ASSERT_TRUE(answers(first, "before"));
           LiveHarness second(other.path(), t.tmp_.path(), first_inside ? std::vector<std::string>{} : in_namespace);
           second.send("get_platform");
           ASSERT_TRUE(second.wait_for(std::regex(R"(^ok "linux")")));
           second.end_script();
           ASSERT_TRUE(second.child().wait());
           EXPECT_TRUE(answers(first, "after"));
           first.end_script();
           ASSERT_TRUE(first.child().wait());
         }
       }},
      {"what the opener starts and detaches outlives the program",
       [](OwnedWhole& t) {
         for (const bool killed : {false, true}) {
           SCOPED_TRACE(killed ? "after SIGKILL" : "after the orderly end");
           TempDir home;
           fs::create_directories(home / "cfg");
           fs::create_directories(home / "bin");
           std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
           // The desktop's opener, found where the real one is: it hands the folder to
           // helpers that detach in the usual ways, each saying its pid.
           const auto says = [&](const std::string& name) {
             const std::string f = (home / name).string();
             return "sh -c 'echo $$ > " + f + ".part; mv " + f + ".part " + f + "; exec sleep 600'";
           };
           std::ofstream(home / "bin" / "xdg-open") << "#!/bin/sh\n"
                                                       "setsid -f " + says("setsid-f") + "\n"
                                                       "( setsid " + says("subshell") + " & )\n" +
                                                       says("background") + " &\n";
           fs::permissions(home / "bin" / "xdg-open", fs::perms::owner_all);
           LiveHarness h(t.data_.path(), t.tmp_.path(), {},
                         {{"HOME", home.path().string()},
                          {"XDG_CONFIG_HOME", (home / "cfg").string()},
                          {"PATH", (home / "bin").string() + ":/usr/bin:/bin"}});
           h.send(command("save_to_downloads", {{"fileName", "a.csv"}, {"base64Data", "aGk="}}));
           auto saved = h.wait_for(std::regex(R"(^ok (".*")$)"));
           ASSERT_TRUE(saved);
           h.send(command("show_in_folder", {{"path", Json::parse((*saved)[1].str())}}));
           ASSERT_TRUE(h.wait_for(std::regex(R"(^ok null$)")));
           std::vector<pid_t> helpers;
           for (const char* name : {"setsid-f", "subshell", "background"}) {
             const auto words = t.read_when_written(home / name);
             ASSERT_EQ(words.size(), 1u) << name;
             helpers.push_back(static_cast<pid_t>(std::stol(words[0])));
           }
           const auto guardians = h.guardians();
           if (killed) {
             ASSERT_EQ(::kill(h.pid(), SIGKILL), 0);
           } else {
             h.end_script();
           }
           ASSERT_TRUE(h.child().wait());
           EXPECT_TRUE(wait_until([&] { return std::all_of(guardians.begin(), guardians.end(), gone); },
                                  std::chrono::seconds(10)));
           for (pid_t p : helpers) EXPECT_FALSE(gone(p)) << p;
           for (pid_t p : helpers) ::kill(p, SIGKILL);
         }
       }},
      {"Stop during a compile gives the stop text",
       [](OwnedWhole& t) {
         LiveHarness h(t.data_.path(), t.tmp_.path());
         // The compiler waits for ever on a header that is a FIFO nobody writes.
         const fs::path fifo = t.data_.path() / "never.h";
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         h.send("call c " + command("run_code_interactive",
                                    {{"language", "c"},
                                     {"sessionId", "c"},
                                     {"code", "#include \"" + fifo.string() + "\"\nint main(void) { return 0; }\n"}}));
         const auto compiling = [&] {
           for (const auto& p : descendants::list_processes()) {
             std::ifstream in(fmt::format("/proc/{}/cmdline", p.pid));
             std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             // The compiler, given the run's source in the work folder.
             if (cmdline.find(t.tmp_.path().string()) != std::string::npos) return true;
           }
           return false;
         };
         ASSERT_TRUE(wait_until(compiling, std::chrono::seconds(60)));
         h.send(command("terminate_process", {{"sessionId", "c"}}));
         // The Stop's answer and the run's, in either order.
         std::vector<std::string> answers;
         for (int i = 0; i < 2; ++i) {
           auto line = h.wait_for(std::regex(R"(^(ok null|answer c .*)$)"));
           ASSERT_TRUE(line);
           answers.push_back((*line)[1].str());
         }
         std::sort(answers.begin(), answers.end());
         EXPECT_EQ(answers, (std::vector<std::string>{
                                R"(answer c err "Failed to spawn process: the run was stopped")", "ok null"}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(*this);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tamsket
