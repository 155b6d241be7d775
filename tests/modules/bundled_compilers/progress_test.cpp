/*
 * Checks how progress reports leave the toolchain manager as named events. Each manager test gives
 * HeadlessApp a callback that receives an event name and its payload as text, builds
 * BundledCompilers on that app, emits, and then looks at what the callback saw. Structured reports
 * go out under two event names and bare lines under one, and a callback that throws must not
 * disturb the caller. The last test checks the JSON builder for language runs directly, without an
 * app.
 */
#include "modules/bundled_compilers/progress.hpp"

#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "harness/headless_app.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

TEST(Progress, DetailedGoesOutTwiceUnderscoreFirstAndClamped) {
  testing::TempDir dir;
  Events events;
  HeadlessApp app(dir.path(), dir.path(), [&](std::string_view e, std::string_view p) {
    events.emplace_back(std::string(e), std::string(p));
  });
  auto bc = BundledCompilers::create(app);
  ASSERT_TRUE(bc) << bc.error().message;
  // Pairs of percentage given and percentage reported. The last one needs the clamp to come before
  // any narrowing: 1 << 40 cut to 32 bits would be 0, not 100.
  const std::pair<std::uint64_t, int> cases[] = {{150, 100}, {100, 100}, {0, 0}, {55, 55}, {1ull << 40, 100}};
  for (auto [in, out] : cases) {
    // The callback keeps appending to the same list, so without this the count of two would hold
    // for the first case only.
    events.clear();
    bc->emit_progress_detailed("downloading", "Downloading x", in, "clang");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "compiler_download_progress");
    EXPECT_EQ(events[1].first, "compiler-download-progress");
    EXPECT_EQ(events[0].second, events[1].second);
    // Doubled braces are fmt's way to write a literal brace. The payload is compared as text, so
    // the order of the keys counts too.
    EXPECT_EQ(events[0].second, fmt::format(R"({{"currentCompiler":"clang","message":"Downloading x","progress":{},"stage":"downloading"}})", out));
  }
}

TEST(Progress, BareLinesGoOnTheHyphenNameOnly) {
  testing::TempDir dir;
  Events events;
  HeadlessApp app(dir.path(), dir.path(), [&](std::string_view e, std::string_view p) {
    events.emplace_back(std::string(e), std::string(p));
  });
  auto bc = BundledCompilers::create(app);
  ASSERT_TRUE(bc);
  bc->emit_progress("✓ File already downloaded");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "compiler-download-progress");
  // The payload is JSON even for a bare line, hence the quotes around the text.
  EXPECT_EQ(events[0].second, "\"✓ File already downloaded\"");
}

TEST(Progress, FailingSendsChangeNothing) {
  testing::TempDir dir;
  int attempts = 0;
  HeadlessApp app(dir.path(), dir.path(), [&](std::string_view, std::string_view) {
    ++attempts;
    throw std::runtime_error("window gone");
  });
  auto bc = BundledCompilers::create(app);
  ASSERT_TRUE(bc);
  bc->emit_progress_detailed("checking", "x", 1, "gcc");
  bc->emit_progress("y");
  // Two tries from the detailed report and one from the bare line, 2 + 1 = 3. Reaching this line
  // also shows that neither call let the exception out.
  EXPECT_EQ(attempts, 3);  // the second name is still tried after the first failed
}

TEST(Progress, RunCommandForm) {
  // 250 is cut to 100 here as well, and the payload names a language where the manager's own
  // reports name a compiler.
  EXPECT_EQ(to_json_text(language_progress_json("Python", "Installing", 250, "downloading")),
            R"({"language":"Python","message":"Installing","progress":100,"stage":"downloading"})");
}

}  // namespace
}  // namespace tamsket
