#include "support/fs.hpp"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTempFiles) {
  testing::TempDir dir;
  auto p = dir / "store.json";
  ASSERT_TRUE(atomic_write(p, "old contents that are longer"));
  ASSERT_TRUE(atomic_write(p, "new", 0600));
  EXPECT_EQ(*read_file(p), "new");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
  testing::TempDir dir;
  auto p = dir / "f";
  ASSERT_TRUE(atomic_write(p, "kept"));
  // A file-size limit makes the temp write fail part-way, as a full disk would.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = atomic_write(p, "lost contents");
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "File too large (os error 27)");
  EXPECT_EQ(*read_file(p), "kept");
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);  // the temp file is gone
}

// Every name that fits the folder can be written: the temp name does not grow with it.
TEST(AtomicWrite, NamesUpToTheFileSystemLimit) {
  testing::TempDir dir;
  for (std::size_t length : {1u, 200u, 234u, 235u, 254u, 255u}) {
    const auto p = dir / std::string(length, 'k');
    ASSERT_TRUE(atomic_write(p, "v" + std::to_string(length))) << length;
    EXPECT_EQ(read_file(p).value_or(""), "v" + std::to_string(length));
  }
  auto too_long = atomic_write(dir / std::string(256, 'k'), "x");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "File name too long (os error 36)");
}

void age(const std::filesystem::path& p, std::chrono::seconds by) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= by.count();
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(AtomicWrite, SweepsStaleTempFilesOfItsFolder) {
  testing::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directories(dir / "sub"));
  struct Entry {
    std::string name;
    std::chrono::seconds age;
    bool swept;
  };
  const std::vector<Entry> entries = {
      {".tmp-0123456789abcdef", std::chrono::hours(1), true},
      {"u1-tests-list-v2.json.tmp-00000000deadbeef", std::chrono::hours(24), true},  // the older form
      {".~part-00ff00ff00ff00ff", kStaleTempAge, true},                            // a partial image
      {".tmp-fedcba9876543210", std::chrono::seconds(30), false},                  // may be a live write
      {"img.tmp-0123", std::chrono::hours(1), false},                              // not a temp name
      {".tmp-0123456789ABCDEF", std::chrono::hours(1), false},
      {"store.json", std::chrono::hours(1), false},
  };
  for (const auto& e : entries) {
    std::ofstream(dir / e.name) << "left over";
    age(dir / e.name, e.age);
  }
  // Below the folder and not regular files: left alone.
  std::ofstream(dir / "sub" / ".tmp-1111111111111111") << "x";
  age(dir / "sub" / ".tmp-1111111111111111", std::chrono::hours(1));
  std::filesystem::create_symlink("store.json", dir / ".tmp-2222222222222222");
  age(dir / ".tmp-2222222222222222", std::chrono::hours(1));

  ASSERT_TRUE(atomic_write(dir / "store.json", "new"));
  for (const auto& e : entries)
    EXPECT_EQ(std::filesystem::exists(dir / e.name), !e.swept || e.name == "store.json") << e.name;
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / ".tmp-1111111111111111"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".tmp-2222222222222222"));
  EXPECT_EQ(*read_file(dir / "store.json"), "new");
  EXPECT_EQ(sweep_stale_temp_files(dir / "missing"), 0u);
}

TEST(OsErrorText, NamesDescriptionAndNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  auto r = read_file("/nonexistent/for/sure");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tamsket
