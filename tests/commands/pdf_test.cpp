// generate_pdf_duzivev and the fixed-answer PDF commands, through the real dispatcher; the
// window is a stand-in here (the real hidden window is proven by tests/e2e/test_plugins.py).
#include "commands/pdf.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "lib/window_host.hpp"
#include "modules/pdf_render.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;

// Records what the command asks of the shell and looks at the HTML file while it exists.
struct StandInHost : WindowHost {
  // Filled by create_window and kept after the window is closed, so a test can still check them
  // once the command has returned.
  std::string label, url, html_seen;
  // Starts as true, so a later check for false passes only if create_window was really called with
  // false.
  bool visible = true;
  // A refused call isn't counted in created or ran, while closed counts every close_window call. A
  // window that never opened therefore shows as created 0 and closed 0.
  int created = 0, ran = 0, closed = 0;
  // When set, the matching call fails with this text before it records anything.
  std::optional<std::string> create_error, run_error;

  // Reads the page during the call itself, because the temporary file is gone by the time the
  // command returns. A file that can't be opened leaves html_seen empty.
  Result<void> create_window(const std::string& l, const std::string& u, bool v) override {
    if (create_error) return fail(*create_error);
    ++created;
    label = l, url = u, visible = v;
    std::string path = u.substr(7);
    std::ifstream f(path);
    html_seen.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return {};
  }
  // Runs the step at once on the calling thread, with a null web view. Steps used with this host
  // must therefore cope with a null pointer, and their results are ready when the call returns.
  Result<void> run_on_webview(const std::string& l, std::function<void(void*)> step) override {
    EXPECT_EQ(l, label);
    if (run_error) return fail(*run_error);
    ++ran;
    step(nullptr);
    return {};
  }
  // The label must be the one create_window received. Closing twice would show as a count of 2,
  // since nothing here stops a second call.
  Result<void> close_window(const std::string& l) override {
    EXPECT_EQ(l, label);
    ++closed;
    return {};
  }
};

// The folder must exist, as fs::is_empty throws for a missing path.
bool empty_dir(const fs::path& p) { return fs::is_empty(p); }

// A missing file reads as an empty string, so a comparison with the expected content fails without
// an exception.
std::string read_all(const fs::path& p) {
  std::ifstream f(p);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs the whole command with a host that accepts everything, and checks the answer, the window
// calls, the printed lines and the cleanup together.
TEST(PdfCommand, EndsWithThePlatformTextAfterItsPreparations) {
  testing::TempDir tmp;
  // The last argument leaves the services out, so the test supplies the one it needs, the window
  // host, itself.
  testing::CommandRunner runner(tmp / "data", {}, false);
  auto host = std::make_shared<StandInHost>();
  // Registered under the interface type, not as StandInHost. The test keeps its own shared pointer
  // to read the counts after the call.
  runner.app().state().manage<WindowHost>(host);
  fs::create_directories(tmp / "t");
  ::setenv("TMPDIR", (tmp / "t").c_str(), 1);
  auto before = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStdout();
  // The umlaut and the sharp s take two bytes each in UTF-8, so the html_seen check below also
  // proves that the text reaches the file byte for byte.
  auto r = runner.call("generate_pdf_duzivev", Json{{"html", "<h1>Grüße</h1>"}, {"filePath", (tmp / "out.pdf").string()}});
  std::string out = ::testing::internal::GetCapturedStdout();
  auto took = std::chrono::steady_clock::now() - before;
  ::unsetenv("TMPDIR");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "PDF generation not yet implemented for Linux");
  // Only a lower bound, with 100 ms of slack, so a slow machine can't make it fail.
  EXPECT_GE(took, std::chrono::milliseconds(1900));  // the page's two seconds
  EXPECT_EQ(host->created, 1);
  EXPECT_EQ(host->ran, 1);
  EXPECT_EQ(host->closed, 1);
  EXPECT_FALSE(host->visible);
  EXPECT_TRUE(host->label.starts_with("pdf-generator-")) << host->label;
  EXPECT_EQ(host->html_seen, "<h1>Grüße</h1>");
  EXPECT_TRUE(host->url.starts_with("file://" + (tmp / "t").string() + "/tamsket-pdf-")) << host->url;
  // The page lies in a folder of its own below TMPDIR, so both the folder and the file have to be
  // removed afterwards.
  EXPECT_TRUE(host->url.find("/pdf_") != std::string::npos && host->url.ends_with(".html")) << host->url;
  // Nothing is left: no temporary file or folder, no output file.
  EXPECT_TRUE(empty_dir(tmp / "t"));
  EXPECT_FALSE(fs::exists(tmp / "out.pdf"));
  auto path = host->url.substr(7);
  // The error text comes back as the result and isn't printed, so these two lines are the complete
  // output.
  EXPECT_EQ(out, "📄 [PDF] Generating PDF from HTML...\n📄 [PDF] HTML written to: \"" + path + "\"\n");
}

// Arguments are checked before any work starts: no window host is registered here, yet the
// generate_pdf_duzivev cases answer with the argument error. The other commands give their fixed
// text once their required keys are present, and select_directory ignores extra keys.
TEST(PdfCommand, ArgumentsAndFixedAnswers) {
  testing::TempDir tmp;
  testing::CommandRunner runner(tmp / "data", {}, false);
  struct Case {
    std::string cmd;
    Json args;
    std::string err;
  } cases[] = {
      {"generate_pdf_duzivev", Json::object(),
       "invalid args `html` for command `generate_pdf_duzivev`: command generate_pdf_duzivev missing required key html"},
      {"generate_pdf_duzivev", Json{{"html", 5}},
       "invalid args `html` for command `generate_pdf_duzivev`: invalid type: integer `5`, expected a string"},
      {"generate_pdf_duzivev", Json{{"html", "x"}, {"filePath", true}},
       "invalid args `filePath` for command `generate_pdf_duzivev`: invalid type: boolean `true`, expected a string"},
      {"generate_pdf", Json{{"htmlContent", "x"}, {"outputPath", "/tmp/x.pdf"}}, "PDF generation not yet implemented"},
      {"generate_pdf", Json{{"htmlContent", "x"}},
       "invalid args `outputPath` for command `generate_pdf`: command generate_pdf missing required key outputPath"},
      {"decrypt_pdf", Json{{"inputPath", "a"}, {"outputPath", "b"}, {"password", "secret"}},
       "PDF decryption not yet implemented"},
      {"decrypt_pdf", Json{{"inputPath", "a"}, {"outputPath", "b"}},
       "invalid args `password` for command `decrypt_pdf`: command decrypt_pdf missing required key password"},
      {"select_directory", Json::object(), "Not implemented - needs app context"},
      {"select_directory", Json{{"anything", 1}}, "Not implemented - needs app context"},
  };
  for (const auto& c : cases) {
    auto r = runner.call(c.cmd, c.args);
    ASSERT_FALSE(r) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(r.error(), c.err) << c.cmd << " " << c.args.dump();
  }
  // Fails only for an empty file at this path; one that already has content is accepted.
  EXPECT_FALSE(fs::exists("/tmp/x.pdf") && fs::file_size("/tmp/x.pdf") == 0);
}

// Settings for calling generate_pdf directly: the given folder replaces the temporary root and the
// page wait is zero, so these tests don't spend two seconds on each call.
PdfSettings quick(const fs::path& root) {
  PdfSettings s;
  s.temp_root = root;
  s.load_wait = std::chrono::milliseconds(0);
  return s;
}

// Breaks the run at three successive points: opening the window, running the step on it, and the
// step's outcome. A window that opened must be closed exactly once, one that didn't must not be
// closed, and the temporary folder must end up empty in each case.
TEST(PdfRender, EveryFailureCleansUp) {
  testing::TempDir tmp;
  fs::create_directories(tmp / "t");
  struct Case {
    const char* name;
    std::optional<std::string> create_error, run_error;
    bool step_records;  // false: the step leaves both slots empty
    std::string want;
    int closed;
  } cases[] = {
      {"window taken", std::string("a window labelled pdf-generator-1 already exists"), std::nullopt, true,
       "Failed to create window: a window labelled pdf-generator-1 already exists", 0},
      {"loop gone", std::nullopt, std::string("the window loop has ended"), true,
       "Failed to generate PDF: the window loop has ended", 1},
      {"no text", std::nullopt, std::nullopt, false, "Failed to generate PDF", 1},
  };
  for (const auto& c : cases) {
    StandInHost host;
    host.create_error = c.create_error;
    host.run_error = c.run_error;
    auto s = quick(tmp / "t");
    // The replacement step succeeds but delivers neither bytes nor an error, which yields the bare
    // "Failed to generate PDF" with no cause after it. The other cases keep the default step,
    // though they fail before it runs.
    if (!c.step_records) s.step = [](PdfSlots&) {};
    ::testing::internal::CaptureStdout();
    auto r = generate_pdf(&host, PdfRequest{"<p>x</p>", std::nullopt}, s);
    (void)::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.want) << c.name;
    EXPECT_EQ(host.closed, c.closed) << c.name;
    EXPECT_TRUE(empty_dir(tmp / "t")) << c.name;
  }
}

// The temporary root is a regular file, so nothing can be created below it and the system answers
// ENOTDIR, number 20. Unlike removed write permission, this also fails for the root user.
TEST(PdfRender, UnwritableTemporaryFolderOpensNoWindow) {
  testing::TempDir tmp;
  std::ofstream(tmp / "file").put('x');
  StandInHost host;
  ::testing::internal::CaptureStdout();
  auto r = generate_pdf(&host, PdfRequest{"<p>x</p>", std::nullopt}, quick(tmp / "file"));
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to write HTML file: Not a directory (os error 20)");
  EXPECT_EQ(host.created, 0);
  // The second line, which names the written file, must not appear when the write failed.
  EXPECT_EQ(out, "📄 [PDF] Generating PDF from HTML...\n");
}

// A null host is a reported error and not a crash. The HTML file is written before the host is
// needed, so there is something to clean up on this path too.
TEST(PdfRender, NoWindowsInTheApplication) {
  testing::TempDir tmp;
  ::testing::internal::CaptureStdout();
  auto r = generate_pdf(nullptr, PdfRequest{"<p>x</p>", std::nullopt}, quick(tmp.path()));
  (void)::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to create window: this application has no windows");
  EXPECT_TRUE(empty_dir(tmp.path()));
}

// Where a web view does hand back bytes, they are written to the output path.
TEST(PdfRender, BytesGoToTheOutputPath) {
  testing::TempDir tmp;
  fs::create_directories(tmp / "t");
  // Fills the bytes slot as a web view would, holding the mutex that guards it.
  auto with_bytes = [](PdfSlots& s) {
    std::lock_guard lock(s.bytes_mutex);
    s.bytes = {'%', 'P', 'D', 'F'};
  };
  {
    StandInHost host;
    auto s = quick(tmp / "t");
    s.step = with_bytes;
    // The space shows that the output path is used as a plain path, without the escaping a file
    // address needs.
    auto out = (tmp / "a b.pdf").string();
    ::testing::internal::CaptureStdout();
    auto r = generate_pdf(&host, PdfRequest{"<p>x</p>", out}, s);
    std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r) << r.error();
    // The answer repeats the requested path, and the comparison as text also fixes the order of
    // the keys.
    EXPECT_EQ(to_json_text(*r), "{\"success\":true,\"file_path\":" + to_json_text(Json(out)) + ",\"error\":null}");
    EXPECT_EQ(read_all(out), "%PDF");
    EXPECT_TRUE(printed.ends_with("✅ [PDF] PDF saved at: \"" + out + "\"\n")) << printed;
    EXPECT_EQ(host.closed, 1);
  }
  {
    StandInHost host;
    auto s = quick(tmp / "t");
    s.step = with_bytes;
    ::testing::internal::CaptureStdout();
    // Without an output path the run still succeeds, and file_path is null.
    auto r = generate_pdf(&host, PdfRequest{"<p>x</p>", std::nullopt}, s);
    (void)::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r);
    EXPECT_EQ(to_json_text(*r), "{\"success\":true,\"file_path\":null,\"error\":null}");
  }
  {
    StandInHost host;
    auto s = quick(tmp / "t");
    s.step = with_bytes;
    ::testing::internal::CaptureStdout();
    // The folder "no" doesn't exist and isn't created for the caller, so the write fails with
    // ENOENT, number 2. By then the window has been opened, and it must still be closed once.
    auto r = generate_pdf(&host, PdfRequest{"<p>x</p>", (tmp / "no" / "x.pdf").string()}, s);
    (void)::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to write PDF file: No such file or directory (os error 2)");
    EXPECT_EQ(host.closed, 1);
  }
  // The three runs share this folder, so one check at the end covers them all.
  EXPECT_TRUE(empty_dir(tmp / "t"));
}

TEST(PdfRender, QuotedPathsAndFileAddresses) {
  struct Quote {
    std::string in, out;
  } quotes[] = {
      {"/tmp/pdf_1.html", "\"/tmp/pdf_1.html\""},
      {"/a \"b\"\\c", "\"/a \\\"b\\\"\\\\c\""},
      {"/a\nb\tc\x01", "\"/a\\nb\\tc\\u{1}\""},
      {"/ä", "\"/ä\""},
      {std::string("/x\xff"), "\"/x\xEF\xBF\xBD\""},
  };
  for (const auto& q : quotes) EXPECT_EQ(quoted_path(q.in), q.out) << q.in;
  // Addresses are escaped byte by byte, so "ä" (C3 A4) becomes %C3%A4, while slashes stay. An
  // unescaped # or ? would end the path and start a fragment or a query.
  struct Url {
    std::string in, out;
  } urls[] = {
      {"/tmp/pdf_1.html", "file:///tmp/pdf_1.html"},
      {"/tmp/a b/pdf_1.html", "file:///tmp/a%20b/pdf_1.html"},
      {"/tmp/ä#?%", "file:///tmp/%C3%A4%23%3F%25"},
  };
  for (const auto& u : urls) EXPECT_EQ(file_url(u.in), u.out) << u.in;
}

// The harness has no windows: the lines still print and nothing is left behind.
TEST(PdfHarness, PrintsItsLinesAndLeavesNoFile) {
  testing::TempDir tmp;
  fs::create_directories(tmp / "t");
  // The prefix sets TMPDIR for the child process only, leaving this process's environment alone.
  std::string cmd = "TMPDIR=" + (tmp / "t").string() + " " + TAMSKET_HARNESS + " --data " + (tmp / "d").string() +
                    " generate_pdf_duzivev '{\"html\":\"<p>hi</p>\"}'";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // pclose waits for the child and returns its status; a command that answers with an error makes
  // the harness exit with 1.
  int st = ::pclose(p);
  EXPECT_EQ(WEXITSTATUS(st), 1);
  // The middle of the path differs from run to run, so only the start and the end of the output
  // are compared.
  EXPECT_TRUE(out.starts_with("📄 [PDF] Generating PDF from HTML...\n📄 [PDF] HTML written to: \"" + (tmp / "t").string() +
                              "/tamsket-pdf-"))
      << out;
  EXPECT_TRUE(out.ends_with("\"\nerr Failed to create window: this application has no windows\n")) << out;
  EXPECT_TRUE(empty_dir(tmp / "t"));
}

}  // namespace
}  // namespace tamsket
