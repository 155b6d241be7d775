/*
 * Thin wrappers over POSIX calls and the support helpers that turn each failure into one message,
 * built by lead() from a fixed opening and the cause. Nothing is kept between calls. Text crosses
 * as UTF-8: listed names are converted lossily, while file contents that are not UTF-8 are
 * refused.
 */
#include "modules/user_files.hpp"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

std::unexpected<Error> lead(std::string_view lead_in, const Error& cause) {
  return fail(fmt::format("{}: {}", lead_in, cause.message));
}

}  // namespace

Result<std::vector<std::string>> list_directory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return lead("Failed to read directory", last_os_error());
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        // Taken before closedir, which may overwrite errno.
        auto e = last_os_error();
        ::closedir(dir);
        return lead("Failed to read entry", e);
      }
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.push_back(lossy_utf8(entry->d_name));
  }
  ::closedir(dir);
  return names;
}

Result<void> create_directory(const std::string& path) {
  if (auto made = create_dir_all(path); !made) return lead("Failed to create directory", made.error());
  return {};
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

Result<void> delete_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return lead("Failed to delete file", last_os_error());
  return {};
}

Result<void> write_text_file(const std::string& path, std::string_view contents) {
  auto fd = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd) return lead("Failed to write file", fd.error());
  auto written = write_all(*fd, contents);
  // close can report a delayed write error, so it counts as a failed write. An earlier write error
  // is kept as the cause, and EINTR is not treated as failure.
  if (::close(*fd) != 0 && errno != EINTR && written) written = std::unexpected(last_os_error());
  if (!written) return lead("Failed to write file", written.error());
  return {};
}

Result<std::string> read_text_file(const std::string& path) {
  auto text = read_file(path, kMaxTextFileBytes);
  if (!text) return lead("Failed to read file", text.error());
  if (!is_valid_utf8(*text)) return fail("Failed to read file: stream did not contain valid UTF-8");
  return std::move(*text);
}

}  // namespace tamsket
