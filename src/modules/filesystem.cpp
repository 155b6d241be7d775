#include "modules/filesystem.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tamsket {

std::filesystem::path system_temp_dir() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

Result<FileSystem> FileSystem::create() { return create_in(system_temp_dir()); }

Result<FileSystem> FileSystem::create_in(const std::filesystem::path& temp_dir) {
  const auto dir = temp_dir / fmt::format("halvik-compiler-{}", ::getuid());
  std::error_code ec;
  std::filesystem::create_directories(temp_dir, ec);
  if (ec) return fail(os_error_text(ec.value()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(last_os_error());

  // Another user may have planted the name first in a shared /tmp: never follow it.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(last_os_error());
  if (S_ISLNK(st.st_mode)) return fail(fmt::format("work folder {} is a symbolic link", dir.string()));
  if (!S_ISDIR(st.st_mode)) return fail(fmt::format("work folder {} is not a directory", dir.string()));
  if (st.st_uid != ::getuid())
    return fail(fmt::format("work folder {} is owned by another user", dir.string()));
  if ((st.st_mode & 077) != 0)
    return fail(fmt::format("work folder {} is open to other users (mode {:o})", dir.string(), st.st_mode & 0777));
  return FileSystem(dir);
}

Result<std::filesystem::path> FileSystem::write_file(std::string_view name, std::string_view contents) const {
  auto path = work_dir_ / name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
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
  if (::stat(path.c_str(), &st) != 0) return {};
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
  return {};
}

void FileSystem::cleanup(std::string_view base) const {
  static constexpr std::array<std::string_view, 11> kSuffixes = {
      ".c", ".cpp", ".py", ".js", ".java", ".php", ".class", ".exe", ".o", ".out", ""};
  for (auto suffix : kSuffixes) (void)delete_file(fmt::format("{}{}", base, suffix));
}

}  // namespace tamsket
