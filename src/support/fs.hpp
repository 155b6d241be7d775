#pragma once
#include <expected>
#include <filesystem>
#include <string_view>

#include <sys/types.h>

#include "support/error.hpp"

namespace tamsket {

// Replaces `path` with `data` so that a crash leaves either the old or the new contents:
// temp file in the same folder, write all, fsync, rename, fsync the folder.
Result<void> atomic_write(const std::filesystem::path& path, std::string_view data, mode_t mode = 0644);

// create_directories with the OS error text on failure.
Result<void> create_dirs(const std::filesystem::path& path);

// mkdir -p that reports what the failing mkdir reported, e.g. EEXIST for a file in the
// way; an existing folder is success. New folders get 0777 less the umask.
Result<void> create_dir_all(const std::filesystem::path& path);

// Writes all of `data` to an open descriptor, retrying short writes and EINTR.
Result<void> write_all(int fd, std::string_view data);

// Reads a whole regular file.
Result<std::string> read_file(const std::filesystem::path& path);

// Reads an open descriptor to its end (it stays open); sized from fstat when it is a file.
Result<std::string> read_fd_to_end(int fd);

// The same, keeping the errno of a failure for callers that act on it.
std::expected<std::string, int> read_fd_to_end_errno(int fd);

}  // namespace tamsket
