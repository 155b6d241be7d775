/*
 * Drives the file helpers against real files, mostly in temporary folders, and checks both the
 * returned result and what is left on disk. The write tests read the target back and look at the
 * folder itself, so a damaged target or a leftover temp file shows up even when the call reported
 * success. Failures are compared by their exact message text, which for system errors includes the
 * Linux errno number. The special-file cases also check that a refused open does not wait on the
 * object, write into it or change it.
 */
#include "support/fs.hpp"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/special_files.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTempFiles) {
  testing::TempDir dir;
  auto p = dir / "store.json";
  ASSERT_TRUE(atomic_write(p, "old contents that are longer"));
  // The second text is shorter on purpose: written in place over the old bytes, it would leave
  // "new contents that are longer".
  ASSERT_TRUE(atomic_write(p, "new", 0600));
  EXPECT_EQ(*read_file(p), "new");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode carries next to the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The one entry is the target; a temp file left by either write would raise the count.
  EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
  testing::TempDir dir;
  auto p = dir / "f";
  ASSERT_TRUE(atomic_write(p, "kept"));
  // A file-size limit makes the temp write fail part-way, as a full disk would.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // The default action of SIGXFSZ ends the process. It has to be ignored before the limit drops,
  // so that the write returns EFBIG (27) instead.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The soft limit alone is lowered; with the hard limit untouched, the old value can be restored
  // without privileges. Two bytes are fewer than the 13 of "lost contents".
  small.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is checked after the limit and the handler are restored: a failing ASSERT returns
  // at once and would leave the whole test process under the two-byte limit.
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
  // A suffix such as ".tmp-" plus 16 hex digits takes 21 bytes. Appended to the name, 234 + 21 =
  // 255 would still fit, while 235 + 21 = 256 would not, hence this pair of lengths.
  for (std::size_t length : {1u, 200u, 234u, 235u, 254u, 255u}) {
    const auto p = dir / std::string(length, 'k');
    ASSERT_TRUE(atomic_write(p, "v" + std::to_string(length))) << length;
    EXPECT_EQ(read_file(p).value_or(""), "v" + std::to_string(length));
  }
  auto too_long = atomic_write(dir / std::string(256, 'k'), "x");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, "File name too long (os error 36)");
}

// Sets the access and modification times to `by` before now. A failing ASSERT in here returns from
// this helper; the calling test is marked as failed but carries on.
void age(const std::filesystem::path& p, std::chrono::seconds by) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= by.count();
  times[1] = times[0];
  // Not following links lets a symlink be aged itself, instead of the file it points to.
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
  // The rows vary the age, the number of digits and the letter case of the hex digits. The row
  // with kStaleTempAge is exactly at the limit when stamped and slightly past it when the sweep
  // runs.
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
    // The temporary stream is closed at the end of this statement, so no late flush can renew the
    // modification time that age() sets next.
    std::ofstream(dir / e.name) << "left over";
    age(dir / e.name, e.age);
  }
  // Below the folder and not regular files: left alone.
  std::ofstream(dir / "sub" / ".tmp-1111111111111111") << "x";
  age(dir / "sub" / ".tmp-1111111111111111", std::chrono::hours(1));
  std::filesystem::create_symlink("store.json", dir / ".tmp-2222222222222222");
  age(dir / ".tmp-2222222222222222", std::chrono::hours(1));

  // Writing a file is what starts the sweep here, so every entry has to be in place and aged
  // before this call.
  ASSERT_TRUE(atomic_write(dir / "store.json", "new"));
  for (const auto& e : entries)
    EXPECT_EQ(std::filesystem::exists(dir / e.name), !e.swept || e.name == "store.json") << e.name;
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / ".tmp-1111111111111111"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".tmp-2222222222222222"));
  EXPECT_EQ(*read_file(dir / "store.json"), "new");
  // A missing folder counts as nothing swept, not as a failure.
  EXPECT_EQ(sweep_stale_temp_files(dir / "missing"), 0u);
}

using testing::make_special;
using testing::special_unchanged;
using Kind = testing::SpecialKind;

TEST(OpenRegularFile, RefusesWhatIsNotAFileWithoutBlocking) {
  struct Case {
    Kind kind;
    std::string read_error;
    std::string write_error;
  };
  const std::vector<Case> cases = {
      {Kind::Fifo, "Not a regular file", "Not a regular file"},
      {Kind::Socket, "Not a regular file", "Not a regular file"},
      {Kind::Device, "Not a regular file", "Not a regular file"},
      {Kind::Folder, "Is a directory (os error 21)", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const auto p = dir / "f";
    make_special(p, c.kind);
    // A reader on the FIFO: a write that got through would land in it.
    int reader = c.kind == Kind::Fifo ? ::open(p.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // A blocking open of a FIFO for reading waits for a writer, and this process holds just a
    // reader, so such an open would hang here.
    auto r = read_file(p);
    ASSERT_FALSE(r) << c.read_error;
    EXPECT_EQ(r.error().message, c.read_error);
    for (int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_APPEND | O_CREAT}) {
      auto w = open_regular_file(p, flags);
      ASSERT_FALSE(w) << c.write_error;
      EXPECT_EQ(w.error().message, c.write_error);
    }
    if (reader >= 0) {
      char b;
      // Zero means no data and no open writer. If a refused open had kept its descriptor, this
      // non-blocking read would return -1 with EAGAIN.
      EXPECT_EQ(::read(reader, &b, 1), 0) << "nothing written into the FIFO";
      ::close(reader);
    }
    EXPECT_TRUE(special_unchanged(p, c.kind)) << testing::special_kind_name(c.kind);
  }
}

TEST(OpenRegularFile, TruncatesOnlyARegularFile) {
  testing::TempDir dir;
  ASSERT_TRUE(atomic_write(dir / "f", "old contents"));
  auto fd = open_regular_file(dir / "f", O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_TRUE(fd) << fd.error().message;
  ASSERT_TRUE(write_all(*fd, "new"));
  // The descriptor blocks as usual once it is known to be a file.
  EXPECT_EQ(::fcntl(*fd, F_GETFL) & O_NONBLOCK, 0);
  // Close-on-exec keeps the descriptor out of programs started by this process.
  EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(*fd);
  // Without the truncation the file would read "new contents".
  EXPECT_EQ(*read_file(dir / "f"), "new");
  // O_EXCL makes the open fail if the name exists, so success proves that the file was created by
  // this call.
  auto created = open_regular_file(dir / "new", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(created);
  ::close(*created);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "new"));
}

TEST(ReadFile, BoundedReadsStopOneBytePastTheLimit) {
  testing::TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t limit;
    bool fits;
  };
  // The pairs sit on the limit and one byte above it: 10 of 10 fits, 11 of 10 does not. The rows
  // with limit 0 show that zero is a real bound and does not mean unlimited.
  const std::vector<Case> cases = {
      {0, 0, true}, {1, 0, false}, {10, 10, true}, {11, 10, false},
      {65536, 65536, true}, {65537, 65536, false}, {200000, 1024 * 1024, true},
  };
  for (const auto& c : cases) {
    const std::string data(c.size, 'x');
    ASSERT_TRUE(atomic_write(dir / "f", data));
    auto r = read_file(dir / "f", c.limit);
    EXPECT_EQ(r.has_value(), c.fits) << c.size << " of " << c.limit;
    if (r) EXPECT_EQ(*r, data);
    else EXPECT_EQ(r.error().message, file_too_large_text(c.limit));
  }
  EXPECT_EQ(file_too_large_text(64 * 1024 * 1024), "File is larger than 64 MiB");
  EXPECT_EQ(file_too_large_text(1000), "File is larger than 1000 bytes");
  // The bound counts what is read, not the size the system reports (0 here).
  auto r = read_file("/proc/self/status", 16);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "File is larger than 16 bytes");
}

TEST(OsErrorText, NamesDescriptionAndNumber) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  auto r = read_file("/nonexistent/for/sure");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tamsket
