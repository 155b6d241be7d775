/*
 * Checks the two path rules behind folder access with one table each: which paths a scope pattern
 * covers, and which paths count as absolute and clean.
 */
#include "context/path_scope.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(ScopePattern, GlobsOverComponentsWithoutLeadingDots) {
  const std::string data = "/home/u/.local/share/com.tamsket.app";
  struct Case {
    const char* pattern;
    std::string path;
    bool match;
  } cases[] = {
      {"$APPDATA/27012022/**", data + "/27012022/1/2/a.png", true},
      {"$APPDATA/27012022/**", data + "/27012022/a.png", true},
      {"$APPDATA/27012022/**", data + "/27012022", true},
      {"$APPDATA/27012022/**", data + "/27012022/.a.png", false},
      {"$APPDATA/27012022/**", data + "/27012022/.x/a.png", false},
      {"$APPDATA/27012022/**", data + "/store.json", false},
      {"$APPDATA/27012022/**", data + "/270120220/a.png", false},
      {"$APPDATA/27012022/**", "/home/u/.local/share/other/27012022/a.png", false},
      {"$APPDATA/cache/school-logos/**", data + "/cache/school-logos/7/school_logo.png", true},
      {"$APPDATA/cache/school-logos/**", data + "/cache/x.json", false},
      {"$APPDATA", data, true},
      {"$APPDATA", data + "/a", false},
      {"$APPDATA/**", data + "/a/b", true},
      {"$APPDATA/**", data + "/.key", false},
      {"$APPDATA/*.json", data + "/store.json", true},
      {"$APPDATA/*.json", data + "/.store.json", false},
      {"$APPDATA/s?ore.json", data + "/store.json", true},
  };
  // "$APPDATA" stands for the data argument. "**" covers the folder itself and everything below
  // it, but no wildcard matches a component that starts with a dot. Components are compared whole,
  // so "270120220" is not covered by "27012022".
  for (const auto& c : cases) {
    EXPECT_EQ(scope_pattern_matches(c.pattern, c.path, data), c.match) << c.pattern << " ~ " << c.path;
  }
}

TEST(ScopePattern, CleanAbsolutePaths) {
  struct Case {
    const char* path;
    bool clean;
  } cases[] = {
      {"/a/b", true}, {"/", true}, {"/a/", true}, {"a/b", false}, {"", false},
      {"/a/../b", false}, {"/a/./b", false}, {"/a//b", false}, {"/..", false},
  };
  // Empty, "." and ".." components are refused, but one trailing slash is allowed.
  for (const auto& c : cases) EXPECT_EQ(is_clean_absolute(c.path), c.clean) << c.path;
  // The explicit length carries the zero byte into the view; without it the text would end at
  // "/a", which is clean.
  EXPECT_FALSE(is_clean_absolute(std::string_view("/a\0b", 4)));
}

}  // namespace
}  // namespace tamsket
