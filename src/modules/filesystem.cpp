/*
 * Prepares a private work folder for the user, writes and deletes files in it, and clears up after
 * runs that ended without doing so. A FileSystem comes only from create_in, once the folder has
 * passed its checks, so the other methods use work_dir_ without checking it again. claim_run and
 * sweep_abandoned_runs share one protocol through the marker file: create it, lock it, then write
 * one byte. The kernel drops the lock when a process dies, and that is how a sweep tells a dead
 * run from a live one.
 */
#include "modules/filesystem.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tamsket {

std::filesystem::path system_temp_dir() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

Result<FileSystem> FileSystem::create() { return create_in(system_temp_dir()); }

std::filesystem::path FileSystem::work_dir_in(const std::filesystem::path& temp_dir) {
  return temp_dir / fmt::format("halvik-compiler-{}", ::getuid());
}

Result<FileSystem> FileSystem::create_in(const std::filesystem::path& temp_dir) {
  const auto dir = work_dir_in(temp_dir);
  std::error_code ec;
  std::filesystem::create_directories(temp_dir, ec);
  if (ec) return fail(os_error_text(ec.value()));
  // An existing entry of any kind passes here, so the checks below must run for it as well as for
  // a new folder.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(last_os_error());

  // Another user may have planted the name first in a shared /tmp: never follow it.
  struct stat st {};
  // lstat describes the link itself; stat would report the link's target and the symlink test
  // could never match.
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(last_os_error());
  if (S_ISLNK(st.st_mode)) return fail(fmt::format("work folder {} is a symbolic link", dir.string()));
  if (!S_ISDIR(st.st_mode)) return fail(fmt::format("work folder {} is not a directory", dir.string()));
  if (st.st_uid != ::getuid())
    return fail(fmt::format("work folder {} is owned by another user", dir.string()));
  // Any group or other bit refuses the folder: mode 0750 leaves 050 and fails, 0700 leaves 0 and
  // passes.
  if ((st.st_mode & 077) != 0)
    return fail(fmt::format("work folder {} is open to other users (mode {:o})", dir.string(), st.st_mode & 0777));
  return FileSystem(dir);
}

Result<std::filesystem::path> FileSystem::write_file(std::string_view name, std::string_view contents) const {
  auto path = work_dir_ / name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  // write may take only part of the text, so each pass drops what was written and goes on with the
  // rest. An empty text skips the loop and leaves an empty file.
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(os_error(e));
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return std::unexpected(last_os_error());
  return path;
}

Result<void> FileSystem::delete_file(std::string_view name) const {
  auto path = work_dir_ / name;
  struct stat st {};
  // A failed stat counts as already gone, which lets cleanup try every suffix without knowing
  // which files the run made.
  if (::stat(path.c_str(), &st) != 0) return {};
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

void FileSystem::cleanup(std::string_view base) const {
  // The empty last suffix stands for the bare base name. If that is a folder, unlink fails and the
  // result is dropped; the sweep removes such a folder itself.
  static constexpr std::array<std::string_view, 11> kSuffixes = {
      ".c", ".cpp", ".py", ".js", ".java", ".php", ".class", ".exe", ".o", ".out", ""};
  for (auto suffix : kSuffixes) (void)delete_file(fmt::format("{}{}", base, suffix));
}

namespace {

constexpr std::string_view kRunMarkerSuffix = ".run";
// A marker still empty was just made and is about to be locked; only an old one is a
// leftover.
constexpr auto kUnclaimedMarkerAge = std::chrono::seconds(60);

}  // namespace

// The source is left with -1, so its destructor returns early and the marker is unlinked and
// unlocked once, by the last holder.
FileSystem::RunClaim::RunClaim(RunClaim&& other) noexcept
    : marker_(std::move(other.marker_)), fd_(std::exchange(other.fd_, -1)) {}

FileSystem::RunClaim::~RunClaim() {
  if (fd_ < 0) return;
  ::unlink(marker_.c_str());
  ::close(fd_);
}

Result<FileSystem::RunClaim> FileSystem::claim_run(std::string_view base) const {
  auto marker = work_dir_ / fmt::format("{}{}", base, kRunMarkerSuffix);
  // O_EXCL makes a second claim of the same base fail while its marker exists, even if nobody
  // holds the lock.
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(last_os_error());
  // Locked first, then marked as claimed, so a sweep that looks in between leaves it alone.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, "1", 1) != 1) {
    // Taken before unlink and close, which could change errno.
    const Error e = last_os_error();
    ::unlink(marker.c_str());
    ::close(fd);
    return std::unexpected(e);
  }
  return RunClaim(std::move(marker), fd);
}

std::size_t FileSystem::sweep_abandoned_runs() const {
  std::size_t swept = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(work_dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kRunMarkerSuffix.size() || !name.ends_with(kRunMarkerSuffix)) continue;
    // Run names are ids: letters, digits and hyphens, never a path of their own.
    const std::string_view stem = std::string_view(name).substr(0, name.size() - kRunMarkerSuffix.size());
    // Only hex digits and hyphens pass: "a1-b2.run" is considered, "main.run" is left alone. This
    // also keeps dots and slashes out of the remove_all path below.
    if (stem.find_first_not_of("0123456789abcdefABCDEF-") != std::string_view::npos) continue;
    // O_NONBLOCK keeps a FIFO with this name from stalling the open; the regular file check then
    // rejects it.
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Held: the run is still going, in this process or another.
    if (!ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    const auto age = std::chrono::system_clock::now() -
                     std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    // An empty marker 10 seconds old is skipped and one 60 seconds old is swept. A marker holding
    // its byte is swept at any age once its lock is free.
    if (st.st_size == 0 && age < kUnclaimedMarkerAge) {
      ::close(fd);
      continue;
    }
    const std::string base = name.substr(0, name.size() - kRunMarkerSuffix.size());
    // The run's files go before the marker, so a sweep cut short leaves the marker for the next
    // one to find.
    cleanup(base);
    std::filesystem::remove_all(work_dir_ / base, ec);  // a Java run's folder
    // The loop stops on a set ec, so a failed remove_all must not end the sweep of the remaining
    // markers.
    ec.clear();
    ::unlink(it->path().c_str());
    ::close(fd);
    ++swept;
  }
  return swept;
}

}  // namespace tamsket
