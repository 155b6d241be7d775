#include "support/fs.hpp"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tamsket {
namespace {

std::string temp_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format(".tmp-{:016x}", rng());
}

}  // namespace

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    if (n == 0) return fail("failed to write whole buffer");
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> atomic_write(const std::filesystem::path& path, std::string_view data, mode_t mode) {
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const auto tmp = dir / (path.filename().string() + temp_suffix());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(last_os_error());
  auto written = write_all(fd, data);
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
  if (e == ENOENT && path.has_relative_path() && path.parent_path() != path) {
    auto parent = path.parent_path();
    if (auto made = create_dir_all(parent); !made) return made;
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    e = errno;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return std::unexpected(os_error(e));
}

std::expected<std::string, int> read_fd_to_end_errno(int fd) {
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::string> read_fd_to_end(int fd) {
  auto out = read_fd_to_end_errno(fd);
  if (!out) return std::unexpected(os_error(out.error()));
  return std::move(*out);
}

Result<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error());
  auto out = read_fd_to_end(fd);
  ::close(fd);
  return out;
}

}  // namespace tamsket
