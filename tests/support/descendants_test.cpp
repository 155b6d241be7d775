// Nothing a run, a session or a terminal started outlives the harness, whether it is
// asked to stop (its teardown runs) or killed outright (its guardian ends what is left).
#include "support/descendants.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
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
  LiveHarness(const fs::path& data, const fs::path& tmp) {
    subprocess::Options o{.argv = {TAMSKET_HARNESS, "--data", data.string(), "-"}};
    o.env_set = {{"TMPDIR", tmp.string()}};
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

// False when this machine does not let the test choose the next pid.
bool start_session_numbered(pid_t wanted, Unrelated& out) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    {
      std::ofstream last("/proc/sys/kernel/ns_last_pid");
      if (!last) return false;
      last << wanted - 1;
      if (!last.flush()) return false;
    }
    // Not a group leader, so setsid leaves its group in place: its pid is the session's id.
    subprocess::Options o{.argv = {"setsid", "sh", "-c", "sleep 600 & a=$!; sleep 600 & echo $$ $a $!; wait"}};
    o.stdin_mode = subprocess::Stdio::Null;
    auto child = subprocess::spawn(o);
    if (!child) return false;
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
    return out.pids.size() == 3 && out.pids[0] == wanted;
  }
  return false;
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
    if (!start_session_numbered(to_pid((*shell)[1]), other)) GTEST_SKIP() << "the next pid cannot be chosen here";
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

}  // namespace
}  // namespace tamsket
