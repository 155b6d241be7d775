#include "modules/filesystem.hpp"

#include <fstream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

std::filesystem::path work_path(const TempDir& t) { return t / fmt::format("halvik-compiler-{}", ::getuid()); }

TEST(FileSystem, CreatesAPrivateFolderAndKeepsAnExistingOne) {
  TempDir t;
  auto fs = FileSystem::create_in(t.path() / "nested");
  ASSERT_TRUE(fs) << fs.error().message;
  struct stat st {};
  ASSERT_EQ(::lstat(fs->work_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(fs->write_file("keep.txt", "x"));
  auto again = FileSystem::create_in(t.path() / "nested");
  ASSERT_TRUE(again);
  EXPECT_EQ(*read_file(again->work_dir() / "keep.txt"), "x");
}

TEST(FileSystem, RefusesFoldersThatAreNotPrivate) {
  TempDir t;
  auto dir = work_path(t);
  // A symbolic link planted at the name.
  std::filesystem::create_directory(t / "elsewhere");
  std::filesystem::create_directory_symlink(t / "elsewhere", dir);
  auto link = FileSystem::create_in(t.path());
  ASSERT_FALSE(link);
  EXPECT_NE(link.error().message.find(dir.string()), std::string::npos);
  std::filesystem::remove(dir);
  // Group or world access.
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0777);
  auto open = FileSystem::create_in(t.path());
  ASSERT_FALSE(open);
  EXPECT_NE(open.error().message.find(dir.string()), std::string::npos);
  struct stat st {};
  ::lstat(dir.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0777u);  // left unchanged
  std::filesystem::remove(dir);
  // A plain file.
  std::ofstream(dir) << "x";
  EXPECT_FALSE(FileSystem::create_in(t.path()));
}

// In a shared /tmp another user may have made the name first, private to them.
TEST(FileSystem, RefusesAFolderOwnedByAnotherUser) {
  TempDir t;
  auto dir = work_path(t);
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  ::chmod(dir.c_str(), 0700);
  const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
  if (::chown(dir.c_str(), other, static_cast<gid_t>(-1)) != 0) GTEST_SKIP() << "giving a folder away needs CAP_CHOWN";
  auto fs = FileSystem::create_in(t.path());
  ASSERT_FALSE(fs);
  EXPECT_EQ(fs.error().message, fmt::format("work folder {} is owned by another user", dir.string()));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(FileSystem, WriteReplacesDeleteToleratesAbsence) {
  TempDir t;
  auto fs = *FileSystem::create_in(t.path());
  ASSERT_TRUE(fs.write_file("a.py", "long original text"));
  auto path = fs.write_file("a.py", "new");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, fs.work_dir() / "a.py");
  EXPECT_EQ(*read_file(*path), "new");
  EXPECT_TRUE(fs.delete_file("missing.c"));
  std::filesystem::create_directory(fs.work_dir() / "folder.c");
  EXPECT_FALSE(fs.delete_file("folder.c"));
  EXPECT_TRUE(std::filesystem::is_directory(fs.work_dir() / "folder.c"));
}

TEST(FileSystem, CleanupRemovesOnlyThatBaseName) {
  TempDir t;
  auto fs = *FileSystem::create_in(t.path());
  for (auto n : {"u1.py", "u1", "u2.py", "u2", "u1x.c"}) ASSERT_TRUE(fs.write_file(n, "x"));
  fs.cleanup("u1");
  EXPECT_FALSE(std::filesystem::exists(fs.work_dir() / "u1.py"));
  EXPECT_FALSE(std::filesystem::exists(fs.work_dir() / "u1"));
  for (auto n : {"u2.py", "u2", "u1x.c"}) EXPECT_TRUE(std::filesystem::exists(fs.work_dir() / n)) << n;
}

// A one-shot run's files go with its claim's marker: a held claim keeps them from any sweep,
// a marker nobody holds (its program was killed) is swept with them at the next start.
TEST(FileSystem, OnlyRunsNobodyHoldsAreSwept) {
  TempDir t;
  auto files = FileSystem::create_in(t.path());
  ASSERT_TRUE(files);
  const auto& dir = files->work_dir();
  const std::string live = "0a1b2c3d-0000-4000-8000-00000000000a";
  const std::string dead = "0a1b2c3d-0000-4000-8000-00000000000b";
  const std::string young = "0a1b2c3d-0000-4000-8000-00000000000c";
  auto claim = files->claim_run(live);
  ASSERT_TRUE(claim) << claim.error().message;
  EXPECT_FALSE(files->claim_run(live)) << "a run id is claimed once";
  for (const char* suffix : {".c", ".o", ""}) ASSERT_TRUE(files->write_file(live + suffix, "x"));
  for (const char* suffix : {".c", ".o"}) ASSERT_TRUE(files->write_file(dead + suffix, "x"));
  std::filesystem::create_directories(dir / (dead + "-java"));
  ASSERT_TRUE(files->write_file(dead + ".run", "1"));                  // left by a killed run
  std::filesystem::create_directories(dir / dead / "pkg");             // its Java folder
  ASSERT_TRUE(files->write_file(young + ".run", ""));                  // being claimed right now
  ASSERT_TRUE(files->write_file("..run", "1"));                        // not a run's name
  ASSERT_TRUE(files->write_file("notes.run", "1"));

  EXPECT_EQ(files->sweep_abandoned_runs(), 1u);
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{live, live + ".c", live + ".o", live + ".run", dead + "-java", young + ".run",
                                         "..run", "notes.run"}));

  // Once the run is over its marker goes; its files are the run's to remove.
  { auto done = std::move(*claim); }
  EXPECT_FALSE(std::filesystem::exists(dir / (live + ".run")));
}

}  // namespace
}  // namespace tamsket
