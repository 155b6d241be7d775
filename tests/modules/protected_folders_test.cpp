/*
 * Checks how paths are resolved and which of them are refused as belonging to the app. The first
 * tests build small trees of folders and links in a temporary folder and compare the resolved path
 * with the place the system would reach. The later ones feed paths through DataFolder::refuse,
 * which holds a message when the path lands in a protected folder and is empty otherwise. Relative
 * paths depend on the working folder of the whole process, so those tests switch it through
 * InFolder.
 */
#include "modules/protected_folders.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Changes the working folder for one test and puts it back.
struct InFolder {
  // The member initialiser runs before the constructor body, so this holds the old folder before
  // current_path changes it.
  fs::path before = fs::current_path();
  explicit InFolder(const fs::path& p) { fs::current_path(p); }
  ~InFolder() { fs::current_path(before); }
};

TEST(Resolved, NormalisesAndFollowsLinksWhereThePathExists) {
  TempDir t;
  const fs::path r = t.path();
  fs::create_directories(r / "real" / "sub");
  fs::create_directory_symlink(r / "real", r / "link");
  fs::create_directory_symlink("real/sub", r / "rel");
  fs::create_symlink(r / "real" / "new-file", r / "dangling");
  // A link to itself can never be resolved; the case below expects the path back as it was given,
  // not an error or an endless walk.
  fs::create_symlink(r / "loop", r / "loop");
  struct Case {
    fs::path in, out;
  };
  // In the row ending in "etc", the first ".." cancels "none" and the other seven climb from the
  // temporary folder; steps above the root stay at the root, so the result is /etc.
  const Case cases[] = {
      {r / "real", r / "real"},
      {r.string() + "//real/./sub/", r / "real" / "sub"},
      {r / "link" / "sub" / "x" / "y", r / "real" / "sub" / "x" / "y"},
      {r / "rel" / "f", r / "real" / "sub" / "f"},
      // ".." after a link is the link target's parent, as the system takes it.
      {r / "rel" / ".." / "z", r / "real" / "z"},
      {r / "none" / ".." / "real", r / "real"},
      {r / "none" / ".." / ".." / ".." / ".." / ".." / ".." / ".." / ".." / "etc", "/etc"},
      {r / "dangling", r / "real" / "new-file"},
      {r / "loop" / "x", r / "loop" / "x"},
      {"/", "/"},
      {"/..", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.in), c.out) << c.in;
  InFolder here(r / "real");
  EXPECT_EQ(resolved("sub/a"), r / "real" / "sub" / "a");
  EXPECT_EQ(resolved("../link/sub"), r / "real" / "sub");
}

TEST(ResolvedEntry, LastNameIsNotFollowed) {
  TempDir t;
  fs::create_directories(t / "real");
  fs::create_directory_symlink(t / "real", t / "link");
  fs::create_symlink(t / "real", t / "real" / "back");
  EXPECT_EQ(resolved_entry(t / "link" / "back"), t / "real" / "back");
  // The same path gives two answers: resolved goes on through "back" to the folder it points to,
  // while resolved_entry stops at the link itself.
  EXPECT_EQ(resolved(t / "link" / "back"), t / "real");
  EXPECT_EQ(resolved_entry(t / "link" / ".."), t.path());
}

// The constructor does not create the data folder, so each test makes just the parts it needs.
struct DataFolder {
  TempDir t;
  fs::path data = t / "data";
  Result<fs::path> dir() const { return data; }
  std::optional<std::string> refuse(const fs::path& p, bool entry = false) const {
    return refuse_protected(dir(), p.string(), entry);
  }
};

TEST(RefuseProtected, WholeComponentsAfterResolution) {
  DataFolder d;
  fs::create_directories(d.data / "ai" / "inner");
  fs::create_directories(d.t / "out");
  fs::create_directory_symlink(d.data / "ai", d.t / "to-ai");
  fs::create_directory_symlink(d.data / "ai" / "inner", d.t / "to-inner");
  fs::create_directory_symlink(d.data / "ai" / "inner", d.t / "out" / "deep");
  fs::create_symlink(d.data / "ai" / "new.txt", d.t / "dangling-into-ai");
  const fs::path refused[] = {
      d.data / "ai",
      d.data / "ai/",
      d.data / "ai" / "x" / "y",
      d.data / "placement_duzivev",  // also when it does not exist yet
      d.data / "placement_duzivev" / "a.json",
      d.data / "other" / ".." / "ai" / "f",
      d.data / "nope" / ".." / "placement_duzivev",
      d.t / "to-ai",
      d.t / "to-ai" / "f",
      d.t / "to-inner" / "f",
      d.t / "out" / "deep" / ".." / "f",  // a link then "..": lands in ai itself
      d.t / "dangling-into-ai",
  };
  for (const auto& p : refused) {
    auto r = d.refuse(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(*r, "This file belongs to the app and can't be changed from here.");
  }
  // Near misses: a protected name that is only a prefix ("ai2"), one deeper down ("x/ai"), and a
  // path that passes through ai but leaves it again.
  const fs::path allowed[] = {
      d.data,
      d.data / "ai2",
      d.data / "ai-x" / "f",
      d.data / "aix",
      d.data / "placement_duzivev_old",
      d.data / "x" / "ai",
      d.data / "ai" / ".." / "other",
      d.t / "out" / "f",
  };
  for (const auto& p : allowed) EXPECT_FALSE(d.refuse(p)) << p;
  // No data folder: nothing to protect.
  EXPECT_FALSE(refuse_protected(fail("unknown path"), (d.data / "ai").string()));
}

TEST(RefuseProtected, RelativePaths) {
  DataFolder d;
  fs::create_directories(d.data / "sub");
  InFolder here(d.data / "sub");
  EXPECT_TRUE(d.refuse("../ai/x"));
  EXPECT_TRUE(d.refuse("../placement_duzivev"));
  // From data/sub this is data/sub/ai/x, and only an ai directly under the data folder counts.
  EXPECT_FALSE(d.refuse("ai/x"));
}

TEST(RefuseProtected, LinkInsideAProtectedFolderForRemoval) {
  DataFolder d;
  fs::create_directories(d.data / "ai");
  ASSERT_TRUE(atomic_write(d.t / "target", "x"));
  fs::create_symlink(d.t / "target", d.data / "ai" / "link");
  // Reading through it reaches a file outside; removing it removes the link inside.
  EXPECT_FALSE(d.refuse(d.data / "ai" / "link"));
  EXPECT_TRUE(d.refuse(d.data / "ai" / "link", true));
  // Entry mode looks at where the name itself lies, so the outside target stays free although a
  // link in ai points to it.
  EXPECT_FALSE(d.refuse(d.t / "target", true));
}

}  // namespace
}  // namespace tamsket
