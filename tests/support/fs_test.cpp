#include "support/fs.hpp"

#include <csignal>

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

TEST(OsErrorText, NamesDescriptionAndNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  auto r = read_file("/nonexistent/for/sure");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tamsket
