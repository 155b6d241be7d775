/*
 * Runs whole installs through BundledCompilers::download_compiler against a loopback server and
 * checks events, files, markers and request counts. The Install fixture serves a small node
 * archive and then builds catalogue rows whose digests come from the bytes served at that moment,
 * so an archive added or changed later needs pin() before it can install. The test thread and the
 * server's handler share the table of files under a mutex. The HTTPS test at the end builds its
 * own server and settings instead.
 */
#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/archive_builder.hpp"
#include "modules/bundled_compilers/toolchain_fixture.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"
#include "testing/http_server.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// A catalogue whose rows point at the loopback server; archives are served by path.
class Install : public ::testing::Test {
 protected:
  std::map<std::string, std::string> files;  // path -> bytes
  // Guards files, which the handler reads while a test may be replacing an entry.
  std::mutex files_mutex;
  // Atomic because a test changes it while the server is already running.
  std::atomic<int> pause_ms{0};
  // Declared after the table, its mutex and the pause, because the handler uses all three: members
  // are destroyed in reverse order, so the server goes first. A path without an entry is answered
  // with 404.
  HttpServer server{[this](const ServerRequest& r) {
    std::lock_guard lock(files_mutex);
    auto it = files.find(r.path);
    if (it == files.end()) return ServerResponse{.status = 404};
    auto resp = serve_bytes(r, it->second);
    resp.chunk_pause_ms = pause_ms;
    return resp;
  }};
  std::unique_ptr<ToolchainFixture> fx;

  void SetUp() override {
    // The served archive holds a shell script that starts this machine's node, so the installed
    // program can really run code. If node is not found, the fatal check here keeps the test body
    // from running.
    const std::string node = real_program("node");
    ASSERT_FALSE(node.empty());
    serve("/node.tar.xz", make_tar(true, {dir("node-v20/"), dir("node-v20/bin/"),
                                          file("node-v20/bin/node", fmt::format("#!/bin/sh\nexec {} \"$@\"\n", node), 0755)}));
    // The node archive has to be served before this point, since row() takes the digest from the
    // bytes already in the table.
    ToolchainSettings s = ToolchainSettings::defaults();
    // The first and third rows carry the names clang and nodejs while the installer works with the
    // keys gcc and node. flow_events() relies on such differences to tell transfer events from
    // flow events.
    s.catalogue = {PlatformCatalogue{"linux", "x64", row("clang", "/none"), row("java", "/none"),
                                     row("nodejs", "/node.tar.xz", "node", ArchiveFormat::TarXz),
                                     row("php", "/php.tar.gz", "php"), row("cpython", "/python.tar.gz", "python3")}};
    s.platform = PlatformInfo{"linux", "x64", "linux-x64"};
    // Set before the fixture is built, so that the pip bootstrap script is also fetched from the
    // loopback server.
    s.post_install.get_pip_url = server.base_url() + "/get-pip.py";
    fx = std::make_unique<ToolchainFixture>(s);
  }

  void serve(const std::string& path, std::string bytes) {
    std::lock_guard lock(files_mutex);
    files[path] = std::move(bytes);
  }
  std::string served(const std::string& path) {
    std::lock_guard lock(files_mutex);
    return files[path];
  }
  // The digest is fixed when the row is made. Serving other bytes afterwards leaves it unchanged,
  // which some tests use on purpose to cause a mismatch.
  CompilerInfo row(const char* name, const char* path, const char* binary = "x",
                   ArchiveFormat format = ArchiveFormat::TarGz) {
    return CompilerInfo{name, server.base_url() + path, binary, 1024 * 1024, format,
                        files.count(path) ? sha256_hex(files[path]) : std::string(64, '0')};
  }
  // Re-pins a row's digest after its archive changed.
  void pin(CompilerInfo PlatformCatalogue::*which, const std::string& path) {
    (fx->settings().catalogue[0].*which).expected_sha256 = sha256_hex(served(path));
  }
  // Counts requests with exactly this path, which lets a test tell a fresh download from the use
  // of a kept archive.
  int requests_for(const std::string& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  // The flow's own events (not the transfer's), as briefs.
  std::vector<std::string> flow_events() {
    std::vector<std::string> out;
    // The name is tested first because some events carry a bare string, and value() throws on a
    // payload that is not an object. Transfer events are recognised by the row names nodejs and
    // cpython, which differ from the keys node and python.
    for (const auto& e : fx->events())
      if (e.name == "compiler_download_progress" && e.payload.value("currentCompiler", "") != "nodejs" &&
          e.payload.value("currentCompiler", "") != "cpython")
        out.push_back(e.brief());
    return out;
  }
};

TEST_F(Install, JavaScriptEndToEnd) {
  auto bc = fx->bc();
  ASSERT_TRUE(bc.download_compiler(Language::JavaScript));
  // The extraction ends with its own verifying steps up to 95. The flow then reports extracting at
  // 85 once more before it writes the marker, so the percent steps back once and that message
  // appears twice.
  EXPECT_EQ(flow_events(), (std::vector<std::string>{
                               "checking|1|Checking node compiler installation...",
                               "initializing|5|→ node compiler not found, starting download...",
                               "downloading|10|Starting node download from official sources...",
                               "extracting|60|Extracting node archive...",
                               "extracting|62|Extracting node (tar.xz)...",
                               "extracting|70|Unpacking node archive...",
                               "extracting|82|Finalizing node extraction...",
                               "extracting|85|Extraction complete for node",
                               "verifying|88|Verifying node binary...",
                               "verifying|92|Finalizing node installation...",
                               "verifying|95|Setting up node environment...",
                               "extracting|85|Extraction complete for node",
                               "finalizing|98|Creating node installation marker...",
                               "verifying|99|Performing final verification for node...",
                               "complete|100|✓ node installed and verified successfully!"}));
  auto marker = read_file(bc.ready_marker("node"));
  ASSERT_TRUE(marker);
  // regex_match has to cover the whole file, so even a newline at the end would fail. The time is
  // in whole seconds, ten digits long.
  EXPECT_TRUE(std::regex_match(*marker, std::regex(R"(\{"compiler":"node","timestamp":\d{10},"version":"1.0"\})")))
      << *marker;
  EXPECT_TRUE(bc.is_compiler_ready(Language::JavaScript));
  auto run = subprocess::run({.argv = {bc.get_compiler_path(Language::JavaScript)->string(), "-e", "console.log(6*7)"}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "42\n");

  // Again: already installed, two events, no request.
  fx->clear_events();
  ASSERT_TRUE(fx->bc().download_compiler(Language::JavaScript));
  EXPECT_EQ(fx->briefs(), (std::vector<std::string>{"checking|1|Checking node compiler installation...",
                                                     "complete|100|✓ node already installed"}));
  // Still one request in total, counting the first install.
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);

  // Marker gone: installs again from the kept archive without fetching it.
  fs::remove(bc.ready_marker("node"));
  // The installed files are still in place, but without the marker the key does not count as
  // installed, so the full flow runs.
  ASSERT_TRUE(fx->bc().download_compiler(Language::JavaScript));
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);
}

TEST_F(Install, FailuresReleaseTheKey) {
  serve("/node.tar.xz", "tampered");  // the pinned digest no longer matches
  auto first = fx->bc().download_compiler(Language::JavaScript);
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().message.starts_with("Checksum mismatch")) << first.error().message;
  EXPECT_FALSE(fs::exists(fx->bc().ready_marker("node")));
  // Not left "in progress": the next call runs the flow again.
  fx->clear_events();
  EXPECT_FALSE(fx->bc().download_compiler(Language::JavaScript));
  // A call that merely joined an unfinished run would not start with this event, and at() throws
  // if no event was sent.
  EXPECT_EQ(fx->briefs().at(0), "checking|1|Checking node compiler installation...");
}

TEST_F(Install, UnsupportedPlatform) {
  // The catalogue built in SetUp has a linux x64 entry only, so no row matches. The lookup happens
  // after the first two events and before any download event.
  fx->settings().platform = PlatformInfo{"linux", "arm64", "linux-arm64"};
  auto r = fx->bc().download_compiler(Language::Cpp);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Unsupported platform/language combination: linux arm64 Cpp");
  EXPECT_EQ(fx->briefs(), (std::vector<std::string>{"checking|1|Checking gcc compiler installation...",
                                                     "initializing|5|→ gcc compiler not found, starting download..."}));
}

TEST_F(Install, ConcurrentInstallsOfOneKeyShareOneRun) {
  pause_ms = 20;  // slow enough that the second call arrives while the first runs
  auto bc1 = fx->bc();
  auto bc2 = fx->bc();
  Result<void> r1, r2;
  std::thread t1([&] { r1 = bc1.download_compiler(Language::JavaScript); });
  // Wait until the first install is under way.
  for (int i = 0; i < 3000 && fx->events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // bc2 is a separate object, so the running install has to be known beyond the object that
  // started it.
  std::thread t2([&] { r2 = bc2.download_compiler(Language::JavaScript); });
  t1.join();
  t2.join();
  ASSERT_TRUE(r1) << r1.error().message;
  ASSERT_TRUE(r2) << r2.error().message;
  // Two independent runs would have left two requests, or one request and a second pass over the
  // kept archive; the marker checked next shows that the waiting call returned after the work was
  // done.
  EXPECT_EQ(requests_for("/node.tar.xz"), 1);
  EXPECT_TRUE(fx->bc().is_compiler_ready(Language::JavaScript)) << "the waiting caller finds it ready";

  // A waiting caller sees the running install's failure, not a success.
  fs::remove_all(fx->bc().compilers_dir());
  // The kept archive has to go too. With it in place the installer could reuse the good copy and
  // not notice the changed bytes.
  fs::remove_all(fx->bc().downloads_dir());
  // One extra byte breaks the digest, as the row is not pinned again. served() has released the
  // mutex before serve() takes it, which matters because the mutex is not recursive.
  serve("/node.tar.xz", served("/node.tar.xz") + "x");
  auto bc3 = fx->bc();
  auto bc4 = fx->bc();
  fx->clear_events();
  std::thread t3([&] { r1 = bc3.download_compiler(Language::JavaScript); });
  // Waits for the first event as a sign that t3 is under way, for at most 3000 * 5 ms, or 15
  // seconds. The pause set at the top still slows the transfer, which leaves time for t4 to join.
  for (int i = 0; i < 3000 && fx->events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread t4([&] { r2 = bc4.download_compiler(Language::JavaScript); });
  t3.join();
  t4.join();
  ASSERT_FALSE(r1);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r1.error().message, r2.error().message);
}

// A stand-in python3 that logs its arguments; "pandas" fails to install.
std::string fake_python(const fs::path& log) {
  // Each run appends one line with its arguments joined by spaces, before any exit, so failed runs
  // are logged too. In -m pip install --no-warn-script-location pandas the package is the fifth
  // argument; in the pip upgrade the fifth is pip, so that step succeeds.
  return fmt::format(
      "#!/bin/sh\n"
      "echo \"$*\" >> '{}'\n"
      "if [ \"$1\" = -m ] && [ \"$5\" = pandas ]; then exit 1; fi\n"
      "if [ \"$1\" = -c ]; then echo 'numpy version: 0'; fi\n"
      "exit 0\n",
      log.string());
}

TEST_F(Install, PythonPostInstallSteps) {
  const fs::path log = fx->dir() / "python-args.log";
  // The log path is written into the script, so it has to be known before the archive is made. The
  // second file has Windows line ends and a commented import line, both of which the install
  // rewrites.
  serve("/python.tar.gz", make_tar(false, {file("python/bin/python3", fake_python(log), 0755),
                                           file("python/bin/python311._pth", "python311.zip\r\n.\r\n#import site\r\n")}));
  pin(&PlatformCatalogue::python, "/python.tar.gz");
  serve("/get-pip.py", "print('bootstrap')\n");
  fx->settings().post_install.get_pip_sha256 = sha256_hex("print('bootstrap')\n");

  auto bc = fx->bc();
  auto r = bc.download_compiler(Language::PythonML);
  ASSERT_TRUE(r) << r.error().message;
  const std::string script = (bc.downloads_dir() / "get-pip.py").string();
  // The log fixes the order: bootstrap script, pip upgrade, six packages, then the numpy check.
  // The lines after pandas show that one failed package does not stop the others.
  EXPECT_EQ(read_file(log).value_or(""),
            script + "\n-m pip install --upgrade pip\n"
                     "-m pip install --no-warn-script-location numpy\n"
                     "-m pip install --no-warn-script-location pandas\n"
                     "-m pip install --no-warn-script-location matplotlib\n"
                     "-m pip install --no-warn-script-location scikit-learn\n"
                     "-m pip install --no-warn-script-location seaborn\n"
                     "-m pip install --no-warn-script-location scipy\n"
                     "-c import numpy; print('numpy version:', numpy.__version__)\n");
  std::vector<std::string> bare;
  for (const auto& e : fx->events())
    if (e.payload.is_string()) bare.push_back(e.payload.get<std::string>());
  // Pandas has a starting message but no success message, and the install as a whole still
  // completes.
  EXPECT_EQ(bare, (std::vector<std::string>{"Installing pip package manager...", "Installing numpy...",
                                            "✓ numpy installed", "Installing pandas...", "Installing matplotlib...",
                                            "✓ matplotlib installed", "Installing scikit-learn...",
                                            "✓ scikit-learn installed", "Installing seaborn...", "✓ seaborn installed",
                                            "Installing scipy...", "✓ scipy installed"}));
  auto flow = flow_events();
  EXPECT_NE(std::find(flow.begin(), flow.end(),
                      "installing|96|Installing Python ML libraries (numpy, pandas, matplotlib, scikit-learn)..."),
            flow.end());
  EXPECT_EQ(flow.back(), "complete|100|✓ python installed and verified successfully!");
  EXPECT_EQ(read_file(bc.compilers_dir() / "python/python/bin/python311._pth").value_or(""),
            "python311.zip\n.\nimport site");
  EXPECT_EQ(read_file(script).value_or(""), "print('bootstrap')\n");
  // The install was asked for as PythonML, yet Python counts as ready, because both languages
  // share the python folder and marker.
  EXPECT_TRUE(bc.is_compiler_ready(Language::Python));
}

// Covers a script fetched during the install and one already lying in the downloads folder. Both
// must be checked before use, and a rejected script must not stay for a later run to pick up.
TEST_F(Install, BootstrapFailingItsDigestIsNeverRun) {
  const fs::path log = fx->dir() / "python-args.log";
  serve("/python.tar.gz", make_tar(false, {file("python/bin/python3", fake_python(log), 0755)}));
  pin(&PlatformCatalogue::python, "/python.tar.gz");
  // This text is not served anywhere in the test, so neither the cached script nor a newly fetched
  // one can match.
  fx->settings().post_install.get_pip_sha256 = sha256_hex("the real script");
  struct Case {
    const char* what;
    std::optional<std::string> cached;  // a get-pip.py already in the downloads folder
  };
  for (const Case& c : {Case{"downloaded", std::nullopt}, Case{"cached", std::string("tampered script")}}) {
    auto bc = fx->bc();
    // Clears the first pass's leftovers so that the second installs Python from the start.
    fs::remove_all(bc.compilers_dir() / "python");
    const auto script = bc.downloads_dir() / "get-pip.py";
    if (c.cached) std::ofstream(script) << *c.cached;
    serve("/get-pip.py", "print('evil')\n");
    auto r = bc.download_compiler(Language::Python);
    ASSERT_FALSE(r) << c.what;
    EXPECT_TRUE(r.error().message.starts_with("get-pip.py failed its digest check")) << r.error().message;
    EXPECT_FALSE(fs::exists(script)) << c.what;
    // The fake interpreter logs every run, so a missing log shows that it was not started even
    // once.
    EXPECT_FALSE(fs::exists(log)) << c.what << ": the interpreter was run";
    EXPECT_FALSE(fs::exists(bc.ready_marker("python")));
  }
}

TEST_F(Install, PhpGetsItsIniFile) {
  serve("/php.tar.gz", make_tar(false, {file("bin/php", "#!/bin/sh\n", 0755)}));
  pin(&PlatformCatalogue::php, "/php.tar.gz");
  auto bc = fx->bc();
  ASSERT_TRUE(bc.download_compiler(Language::PHP));
  EXPECT_EQ(read_file(bc.compilers_dir() / "php/php.ini").value_or(""), BundledCompilers::kPhpIni);
  // Pins the length as well, so that a change to the built-in text is noticed; the comparison
  // above would follow such a change silently.
  EXPECT_EQ(BundledCompilers::kPhpIni.size(), 356u);
  // The etc folder is a fallback and is not made when php/php.ini could be written.
  EXPECT_FALSE(fs::exists(bc.compilers_dir() / "php/etc"));
  auto flow = flow_events();
  EXPECT_NE(std::find(flow.begin(), flow.end(), "configuring|95|Configuring PHP environment..."), flow.end());

  // First place unwritable (a folder there): the next place gets it.
  fs::remove(bc.compilers_dir() / "php/php.ini");
  // A folder under that name cannot be opened as a file for writing, whatever rights the test runs
  // with.
  fs::create_directory(bc.compilers_dir() / "php/php.ini");
  bc.configure_php();
  EXPECT_EQ(read_file(bc.compilers_dir() / "php/etc/php.ini").value_or(""), BundledCompilers::kPhpIni);
  fs::remove_all(bc.compilers_dir() / "php");
  bc.configure_php();  // no folder: nothing happens, nothing fails
  EXPECT_FALSE(fs::exists(bc.compilers_dir() / "php"));
}

// The release PHP row has no digest: the install takes the archive on its HTTPS transfer,
// configures PHP and completes; a digest, once pinned, is checked as for every row.
TEST(InstallUnpinned, PhpOverHttpsReachesComplete) {
  const std::string archive = make_tar(false, {file("bin/php", "#!/bin/sh\necho php\n", 0755)});
  // The handler keeps a reference to archive, which is declared first and so outlives the server.
  HttpServer tls([&](const ServerRequest& r) { return serve_bytes(r, archive); }, true);
  // The three passes use no digest, the right one and a wrong one. Only the last may fail.
  for (const std::string& pinned : {std::string(), sha256_hex(archive), std::string(64, 'a')}) {
    SCOPED_TRACE(pinned.empty() ? "no digest" : pinned);
    ToolchainSettings s = ToolchainSettings::defaults();
    // A reference into the settings, so the edits below change the catalogue itself. They have to
    // be finished before the fixture is built from s.
    auto& php = s.catalogue[0].php;
    ASSERT_EQ(s.catalogue[0].os, "linux");
    php.download_url = tls.base_url() + "/PHP-8.4-Linux-x86_64-PM5.tar.gz";
    php.expected_size = archive.size();
    php.expected_sha256 = pinned;
    // Lets the download accept the test server's certificate, which the HTTPS transfer checks.
    s.download_http.ca_file = tls.ca_file().string();
    ToolchainFixture fx(s);
    auto bc = fx.bc();
    auto r = bc.download_compiler(Language::PHP);
    if (pinned == std::string(64, 'a')) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().message.starts_with("Checksum mismatch for the php archive")) << r.error().message;
      // A rejected archive is removed, so a later attempt cannot find it and has to download
      // again.
      EXPECT_FALSE(fs::exists(bc.archive_path("php", ArchiveFormat::TarGz)));
      EXPECT_FALSE(bc.is_compiler_ready(Language::PHP));
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(bc.is_compiler_ready(Language::PHP));
    EXPECT_EQ(read_file(bc.compilers_dir() / "php/php.ini").value_or(""), BundledCompilers::kPhpIni);
    const auto events = fx.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().brief(), "complete|100|✓ php installed and verified successfully!");
  }
}

TEST(PathFile, SiteImportIsEnabled) {
  // Lines are trimmed and line ends become a plain newline, with none after the last line. A
  // commented import is enabled where it stands, as the case with a following x shows. An active
  // one is not added twice, and a missing one is appended, even to empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"a\nb\n#import site", "a\nb\nimport site"},
      {"a\r\nimport site\r\n", "a\nimport site"},
      {"a\nb\n", "a\nb\nimport site"},
      {"  #import site  \nx", "import site\nx"},
      {"", "import site"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(BundledCompilers::enable_site_import(in), out) << in;
}

}  // namespace
}  // namespace tamsket
