/*
 * Reads and writes whole files through POSIX descriptors and returns failures as values that carry
 * an errno or its text. A write sweeps old temp files, fills a fresh one with write_all and
 * renames it over the target. A read goes from read_file through open_regular_file to
 * read_fd_to_end; the _errno form of the latter two does the work and the plain form words its
 * error. Calls share no state but a random generator for each thread.
 */
#include "support/fs.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tamsket {
namespace {

// Fixed length: a temp name never fails where the final name fits.
std::string temp_name() {
  // Seeded once per thread, so drawing a name needs no lock. Two names may still clash; O_EXCL in
  // atomic_write catches that.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format(".tmp-{:016x}", rng());
}

// Lower case only, as {:016x} prints it: one "A" among the 16 digits makes it false.
bool hex16(std::string_view s) {
  return s.size() == 16 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take less than it was given: of 10 bytes it takes 4, and the next round offers the
    // last 6.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    // A count of zero would leave `data` as it is and loop forever, so it ends as an error.
    if (n == 0) return fail("failed to write whole buffer");
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

bool is_temp_file_name(std::string_view name) {
  // 5 characters of ".tmp-" and 16 digits. For a shorter name the subtraction below would wrap
  // around and substr would throw.
  if (name.size() < 21) return false;
  if (name.starts_with(".~part-") && hex16(name.substr(7))) return true;
  const auto tail = name.substr(name.size() - 21);
  return tail.starts_with(".tmp-") && hex16(tail.substr(5));
}

std::size_t sweep_stale_temp_files(const std::filesystem::path& dir, std::chrono::seconds min_age) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  const int dfd = ::dirfd(d);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::size_t removed = 0;
  while (dirent* entry = ::readdir(d)) {
    const std::string_view name(entry->d_name);
    if (!is_temp_file_name(name)) continue;
    struct stat st {};
    // A symlink is judged as itself, not by its target, so one with a temp name is left alone.
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // At the default age a file 299 seconds old stays and one of 300 goes. A time in the future
    // gives a negative age and stays too.
    if (now.tv_sec - st.st_mtim.tv_sec < min_age.count()) continue;
    if (::unlinkat(dfd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

Result<void> atomic_write(const std::filesystem::path& path, std::string_view data, mode_t mode) {
  // A bare "a.txt" has no parent path. The temp file must share the target's folder, because
  // rename cannot cross file systems.
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  sweep_stale_temp_files(dir);
  std::filesystem::path tmp;
  int fd = -1;
  // Only a name already taken is worth another try; other errors would come back the same.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    tmp = dir / temp_name();
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return std::unexpected(last_os_error());
  auto written = write_all(fd, data);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. Each step runs only if those before it succeeded, so `written` keeps the
  // first error; close alone runs regardless, to give the descriptor back.
  if (written && ::fsync(fd) != 0) written = std::unexpected(last_os_error());
  if (::close(fd) != 0 && written) written = std::unexpected(last_os_error());
  if (written && ::rename(tmp.c_str(), path.c_str()) != 0) written = std::unexpected(last_os_error());
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // best effort: the rename itself has happened
    ::close(dfd);
  }
  return {};
}

Result<void> create_dirs(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return std::unexpected(os_error(ec.value()));
  return {};
}

Result<void> create_dir_all(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  int e = errno;
  // Climbs only when a parent is absent: for a/b/c with just "a" there, the recursive call makes
  // a/b and c is tried again. At the root the parent equals the path, which ends the climb.
  if (e == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    auto parent = path.parent_path();
    if (auto made = create_dir_all(parent); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    e = errno;
  }
  struct stat st {};
  // mkdir also fails when the folder exists already, made by someone else meanwhile or, for
  // "a/b/", by the recursive call for "a/b". The saved `e` is reported because stat may change
  // errno.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return std::unexpected(os_error(e));
}

std::string file_too_large_text(std::size_t max_bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (max_bytes >= kMiB && max_bytes % kMiB == 0) return fmt::format("File is larger than {} MiB", max_bytes / kMiB);
  return fmt::format("File is larger than {} bytes", max_bytes);
}

std::expected<int, int> open_regular_file_errno(const std::filesystem::path& path, int flags, mode_t mode) {
  const auto refused = [](mode_t m) { return !S_ISREG(m) && !S_ISDIR(m); };
  // Opening a socket fails and opening a FIFO for writing may: the check before the open
  // gives them the same answer. The non-blocking open covers a FIFO put there after it.
  struct stat st {};
  // A failing stat is no verdict: the file may be about to be created, so the open decides.
  if (::stat(path.c_str(), &st) == 0 && refused(st.st_mode)) return std::unexpected(0);
  const bool truncate = (flags & O_TRUNC) != 0;
  int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(errno);
  // -1 means no failure, since 0 already stands for a refused file type.
  int err = -1;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (refused(st.st_mode)) {
    err = 0;
  } else if (S_ISREG(st.st_mode)) {
    // Non-blocking mode was needed for the open alone, so a regular file is set back to blocking;
    // a folder skips both steps.
    if (truncate && ::ftruncate(fd, 0) != 0) err = errno;
    else if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  if (err < 0) return fd;
  ::close(fd);
  return std::unexpected(err);
}

Result<int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode) {
  auto fd = open_regular_file_errno(path, flags, mode);
  if (fd) return *fd;
  if (fd.error() == 0) return fail(std::string(kNotARegularFile));
  return std::unexpected(os_error(fd.error()));
}

std::expected<std::string, int> read_fd_to_end_errno(int fd, std::size_t max_bytes) {
  std::string out;
  struct stat st {};
  // The size only saves reallocations, capped so that a huge file reserves no more than the limit.
  // The loop still reads until end of file, whatever fstat said.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(std::min(static_cast<std::size_t>(st.st_size), max_bytes));
  char buf[65536];
  for (;;) {
    // One byte past the limit tells a file of exactly the limit from a longer one.
    const std::size_t room = max_bytes - out.size();
    // With a limit of 10 and 10 bytes held, room is 0 and one byte is asked for: end of file means
    // an exact fit, a byte means EFBIG. The 1 is added only to a small room, so SIZE_MAX cannot
    // overflow.
    const std::size_t want = room < sizeof buf ? room + 1 : sizeof buf;
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > room) return std::unexpected(EFBIG);
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::string> read_fd_to_end(int fd, std::size_t max_bytes) {
  auto out = read_fd_to_end_errno(fd, max_bytes);
  if (!out) {
    // Without a limit, EFBIG can only have come from the system, so it keeps the system's text.
    if (out.error() == EFBIG && max_bytes != kNoSizeLimit) return fail(file_too_large_text(max_bytes));
    return std::unexpected(os_error(out.error()));
  }
  return std::move(*out);
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  auto out = read_fd_to_end(*fd, max_bytes);
  ::close(*fd);
  return out;
}

}  // namespace tamsket
