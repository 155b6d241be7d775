// run_code and run_code_interactive on a data folder without toolchains: the toolchain is
// downloaded from a loopback server (a catalogue of the test's own), installed, and the
// program runs.
#include <cstdlib>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/archive_builder.hpp"
#include "modules/bundled_compilers/settings.hpp"
#include "support/crypto.hpp"
#include "testing/command_runner.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// A toolchain archive whose one executable hands over to this machine's program.
std::string wrapper_archive(bool xz, const std::string& top, const std::string& binary, const std::string& real) {
  // With top "node-v20" and binary "node" the script lands at node-v20/bin/node. The exec keeps
  // the same process, so its pid, standard streams and exit code are those of the real program,
  // and "$@" passes arguments on without splitting them at spaces.
  return make_tar(xz, {dir(top + "/"), dir(top + "/bin/"),
                       file(top + "/bin/" + binary, fmt::format("#!/bin/sh\nexec {} \"$@\"\n", real), 0755)});
}

// The fixture joins a file server, a catalogue whose addresses point at it, and a runner on an
// empty data folder. A test changes what the server holds or what the catalogue promises, calls a
// command, then looks at the requests, the events and the files on disk.
class RunInstall : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string node = real_program("node");
    ASSERT_FALSE(node.empty());
    // The archive has to be served before the catalogue is built, because row() takes the digest
    // from the bytes stored at that moment.
    serve("/node.tar.xz", wrapper_archive(true, "node-v20", "node", node));
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    runner_ = std::make_unique<CommandRunner>(data_.path());
    settings_ = std::make_shared<ToolchainSettings>(ToolchainSettings::defaults());
    // Only the node row points at bytes that exist. The other rows share a path that is not
    // served, so an attempt to fetch one of them would be answered with 404.
    settings_->catalogue = {PlatformCatalogue{"linux", "x64", row("clang", "/none"), row("java", "/none"),
                                              row("node", "/node.tar.xz", "node", ArchiveFormat::TarXz),
                                              row("php", "/none"), row("python", "/none")}};
    settings_->platform = PlatformInfo{"linux", "x64", "linux-x64"};
    // The fixture keeps its own pointer to the same settings object, which lets a test edit the
    // catalogue after the runner has been given it.
    runner_->app().state().manage<ToolchainSettings>(settings_);
  }
  void TearDown() override {
    // The runner goes first, while TMPDIR still names the test's folder. Resetting an empty
    // pointer does nothing, so a second call is harmless.
    runner_.reset();
    ::unsetenv("TMPDIR");
  }

  // Replaces whatever the path held before. The catalogue is not touched, so a digest taken
  // earlier still describes the old bytes. It takes files_mutex_ itself, so a caller must not hold
  // that lock.
  void serve(const std::string& path, std::string bytes) {
    std::lock_guard lock(files_mutex_);
    files_[path] = std::move(bytes);
  }
  // Builds one catalogue entry whose digest is that of the bytes served right now. For a path with
  // no bytes it fills the field with 64 zeros, which keeps the length of a hex SHA-256.
  CompilerInfo row(const char* name, const std::string& path, const char* binary = "x",
                   ArchiveFormat format = ArchiveFormat::TarGz) {
    std::lock_guard lock(files_mutex_);
    auto it = files_.find(path);
    return CompilerInfo{name, server_.base_url() + path, binary, 1024 * 1024, format,
                        it != files_.end() ? sha256_hex(it->second) : std::string(64, '0')};
  }
  // Counts requests for exactly this path, including those answered with 404, so it measures
  // attempts and not successful downloads.
  int requests_for(const std::string& path) const {
    int n = 0;
    for (const auto& r : server_.requests()) n += r.path == path;
    return n;
  }
  // Returns the payloads in the order of the events. The parse result is dereferenced unchecked,
  // so a progress payload has to be valid JSON.
  std::vector<Json> progress() const {
    std::vector<Json> out;
    for (const auto& e : runner_->events())
      if (e.name == "compiler_download_progress") out.push_back(*parse_json(e.payload));
    return out;
  }
  // Events of the install flow itself (they name the toolchain being installed).
  std::vector<std::string> flow_stages() const {
    std::vector<std::string> out;
    for (const auto& p : progress())
      if (p.contains("currentCompiler")) out.push_back(p.value("stage", ""));
    return out;
  }
  // Checks that the install flow's percentage does not fall, passing over events without
  // currentCompiler. Extraction alone may report a lower value, but the highest value seen is
  // kept: after 60, an "extracting" 10 is accepted, yet the next "verifying" must be at least 60.
  static void expect_rising(const std::vector<Json>& events) {
    std::int64_t last = -1;
    for (const auto& p : events) {
      if (!p.contains("currentCompiler")) continue;
      // A missing progress field becomes -1 and so fails the check for zero or more on the next
      // line.
      const std::int64_t now = p.value("progress", std::int64_t{-1});
      EXPECT_GE(now, 0) << p.dump();
      if (p.value("stage", "") != "extracting") {
        EXPECT_GE(now, last) << p.dump();
      }
      last = std::max(last, now);
    }
  }

  // Guards files_, which the test changes while the server's handler reads it. Both are declared
  // before server_, so they are destroyed after it and outlive any request still being handled.
  std::mutex files_mutex_;
  std::map<std::string, std::string> files_;
  // The lookup happens per request, so a change made with serve() or erase() counts from the next
  // download on. The lock is held until the response has been built from the stored bytes.
  HttpServer server_{[this](const ServerRequest& r) {
    std::lock_guard lock(files_mutex_);
    auto it = files_.find(r.path);
    if (it == files_.end()) return ServerResponse{.status = 404};
    return serve_bytes(r, it->second);
  }};
  TempDir data_, tmp_;
  std::shared_ptr<ToolchainSettings> settings_;
  std::unique_ptr<CommandRunner> runner_;
};

TEST_F(RunInstall, RunCodeInstallsTheMissingToolchainThenRuns) {
  // JavaScript: its install has no post-install step that would reach outside hosts.
  auto r = runner_->call("run_code", {{"language", "JavaScript"},
                                      {"code", "const s = require('fs').readFileSync(0, 'utf8').trim();\n"
                                               "console.log(s.split('').reverse().join(''));"},
                                      {"input", "abc"}});
  ASSERT_TRUE(r) << r.error();
  auto result = *parse_json(*r);
  EXPECT_EQ(result.value("success", false), true) << *r;
  EXPECT_EQ(result.value("output", ""), "cba\n");
  std::vector<std::string> keys;
  for (const auto& [k, v] : result.items()) keys.push_back(k);
  // Sorting makes the comparison independent of key order, so it fails only on a missing or an
  // additional field.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"error", "execution_time", "output", "success"}));
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);

  auto events = progress();
  ASSERT_GE(events.size(), 4u);
  // The command's own first and last word, with the language as sent; the install flow between.
  EXPECT_EQ(events.front(), (Json{{"language", "JavaScript"},
                                  {"message", "node compiler not found, starting download..."},
                                  {"progress", 0},
                                  {"stage", "checking"}}));
  EXPECT_EQ(events.back(), (Json{{"language", "JavaScript"},
                                 {"message", "node compiler installed successfully!"},
                                 {"progress", 100},
                                 {"stage", "complete"}}));
  // The stages are searched one by one because a stage may repeat; only the place of the last one
  // is fixed.
  auto stages = flow_stages();
  for (const char* stage : {"checking", "downloading", "extracting", "verifying", "finalizing", "complete"})
    EXPECT_NE(std::find(stages.begin(), stages.end(), stage), stages.end()) << stage;
  EXPECT_EQ(stages.back(), "complete");
  expect_rising(events);
  EXPECT_TRUE(fs::exists(data_.path() / "bundled-compilers" / ".node-ready"));

  // Installed now: the next run downloads nothing and reports no install.
  const auto before = progress().size();
  // "js" is another spelling of the language installed above, so this also shows that both names
  // lead to the same toolchain.
  r = runner_->call("run_code", {{"language", "js"}, {"code", "console.log(6 * 7)"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(parse_json(*r)->value("output", ""), "42\n");
  // An unchanged count covers the command's own "checking" and "complete" events too, not just
  // those of the install flow.
  EXPECT_EQ(progress().size(), before);
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);
}

TEST_F(RunInstall, InteractiveRunInstallsTheMissingToolchainThenStreams) {
  auto r = runner_->call("run_code_interactive", {{"language", "javascript"},
                                                  {"code", "process.stdout.write('Name? ');\n"
                                                           "process.stdin.once('data', d => {\n"
                                                           "  console.log('Hi ' + String(d).trim()); process.exit(0);\n"
                                                           "});\n"},
                                                  {"sessionId", "install-1"}});
  ASSERT_TRUE(r) << r.error();
  // The call has answered by now, so the install is over and its events can be checked before
  // waiting for any output.
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);
  auto stages = flow_stages();
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.back(), "complete");
  EXPECT_EQ(progress().front().value("message", ""), "node compiler not found, starting download...");
  expect_rising(progress());

  // Joins the pieces of one output type, because a program's text may be split over several
  // events. Comparing the joined text makes the checks independent of where the splits fall.
  auto output_of = [](const std::vector<Event>& events, const std::string& type) {
    std::string out;
    for (const auto& e : events) {
      if (e.name != "process-output") continue;
      auto p = *parse_json(e.payload);
      if (p.value("session_id", "") == "install-1" && p.value("output_type", "") == type) out += p.value("data", "");
    }
    return out;
  };
  // The input is held back until the whole prompt has arrived, which proves that the program runs
  // and that a prompt without a line feed gets through.
  ASSERT_TRUE(runner_->wait_for_events([&](const auto& ev) { return output_of(ev, "stdout") == "Name? "; }));
  ASSERT_TRUE(runner_->call("send_process_input", {{"sessionId", "install-1"}, {"input", "Ada"}}));
  ASSERT_TRUE(runner_->wait_for_events([&](const auto& ev) { return !output_of(ev, "exit").empty(); }));
  const auto events = runner_->events();
  EXPECT_EQ(output_of(events, "stdout"), "Name? Hi Ada\n");
  EXPECT_EQ(output_of(events, "exit"), "Process exited with code: 0\n");
  // Every install event came before the program's first output.
  std::size_t last_install = 0, first_output = events.size();
  // first_output begins at events.size() to mean "none yet" and is set once, while last_install
  // moves on with each progress event. The earlier checks on the text guarantee that an output
  // event exists, so the final comparison cannot pass for lack of one.
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == "compiler_download_progress") last_install = i;
    if (events[i].name == "process-output" && first_output == events.size()) first_output = i;
  }
  EXPECT_LT(last_install, first_output);
}

TEST_F(RunInstall, AToolchainThatCannotBeInstalledIsAnErrorAndNothingRuns) {
  struct Case {
    const char* what;
    // Receives the fixture after a fresh SetUp, so it damages one thing in an otherwise working
    // setup.
    std::function<void(RunInstall&)> spoil;
    // Only a cause on the network is worth the hint about the connection.
    bool network;
  };
  const std::vector<Case> cases = {
      {"archive missing on the server",
       [](RunInstall& t) {
         // The catalogue still lists the archive with its digest; just the bytes are gone, so the
         // download gets a 404. The server did answer, which is why this does not count as a
         // network cause.
         std::lock_guard lock(t.files_mutex_);
         t.files_.erase("/node.tar.xz");
       },
       false},
      {"archive with another digest", [](RunInstall& t) { t.serve("/node.tar.xz", "not the pinned archive"); }, false},
      {"archive without the executable",
       [](RunInstall& t) {
         // serve() must finish before the lock below is taken, since the mutex is not recursive
         // and would block on itself. The digest is then renewed to match the new bytes, so that
         // the install gets past the digest check and fails on the absent executable.
         t.serve("/node.tar.xz", make_tar(true, {dir("node-v20/"), file("node-v20/README", "no node here")}));
         std::lock_guard lock(t.files_mutex_);
         t.settings_->catalogue[0].javascript.expected_sha256 = sha256_hex(t.files_["/node.tar.xz"]);
       },
       false},
      {"server unreachable",
       [](RunInstall& t) {
         std::string url;
         {
           // A short-lived server supplies a real loopback port. It is destroyed at the end of the
           // block, before the address is used, so nothing is listening there when the download
           // starts.
           HttpServer gone([](const ServerRequest&) { return ServerResponse{}; });
           url = gone.base_url() + "/node.tar.xz";
         }
         t.settings_->catalogue[0].javascript.download_url = url;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case on empty folders.
    TearDown();
    // The runner must be gone before its data folder is deleted. SetUp then serves the good
    // archive again and builds a new catalogue, which undoes the damage of the previous case.
    fs::remove_all(data_.path());
    fs::create_directories(data_.path());
    SetUp();
    c.spoil(*this);
    auto r = runner_->call("run_code", {{"language", "javascript"}, {"code", "console.log('ran')"}});
    ASSERT_FALSE(r);
    if (c.network) {
      EXPECT_TRUE(r.error().starts_with("node compiler could not be downloaded: ")) << r.error();
      EXPECT_TRUE(r.error().ends_with(". Please check your internet connection and try again.")) << r.error();
    } else {
      EXPECT_TRUE(r.error().starts_with("node compiler could not be installed: ")) << r.error();
      EXPECT_EQ(r.error().find("internet"), std::string::npos) << r.error();
    }
    // The marker's absence means that a failed install is not taken for a finished one by the next
    // run.
    EXPECT_FALSE(fs::exists(data_.path() / "bundled-compilers" / ".node-ready"));

    // The same broken setup is tried again with the streaming command, which has to fail by itself
    // and words its error differently from run_code.
    auto i = runner_->call("run_code_interactive", {{"language", "javascript"}, {"code", "console.log('ran')"}, {"sessionId", "s"}});
    ASSERT_FALSE(i);
    EXPECT_TRUE(i.error().starts_with("Failed to install compiler: ")) << i.error();
    // The events cover both calls of this case, so this shows that neither of them let the program
    // start.
    for (const auto& e : runner_->events()) EXPECT_NE(e.name, "process-output") << e.payload;
  }
}

}  // namespace
}  // namespace tamsket
