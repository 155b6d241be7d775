/*
 * Checks the fixed platform values and the way enhanced_path joins its parts, using literal inputs
 * passed straight to the functions.
 */
#include "modules/platform_utils.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(PlatformUtils, ShellCommandIsTheLoginBash) {
  auto shell = get_shell_command();
  EXPECT_EQ(shell.program, "/bin/bash");
  EXPECT_EQ(shell.args, std::vector<std::string>{"--login"});
}

TEST(PlatformUtils, EnhancedPathParts) {
  // The expected order is these system directories, then the two directories under the home path,
  // then the inherited text unchanged. An empty inherited value or a missing home adds neither a
  // part nor a stray colon, so the first case yields exactly this string.
  const std::string sys = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/snap/bin";
  struct Case {
    std::string inherited;
    std::optional<std::filesystem::path> home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt, sys},
      {"/opt/x:/usr/bin", std::nullopt, sys + ":/opt/x:/usr/bin"},  // duplicates stay
      {"", std::filesystem::path("/home/u"), sys + ":/home/u/.local/bin:/home/u/.npm-global/bin"},
      {"/a", std::filesystem::path("/home/u"), sys + ":/home/u/.local/bin:/home/u/.npm-global/bin:/a"},
      // A home path that is not UTF-8 is shown with the replacement character.
      {"", std::filesystem::path("/home/\xff"),
       sys + ":/home/\xEF\xBF\xBD/.local/bin:/home/\xEF\xBF\xBD/.npm-global/bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(enhanced_path(c.inherited, c.home), c.expected) << c.inherited;
}

TEST(PlatformUtils, PlatformInfoIsFixed) {
  auto info = get_platform_info();
  EXPECT_EQ(info.os, "linux");
  EXPECT_EQ(info.arch, "x64");
  EXPECT_EQ(info.platform_key, "linux-x64");
}

}  // namespace
}  // namespace tamsket
