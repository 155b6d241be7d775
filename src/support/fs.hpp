#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include <sys/types.h>

#include "support/error.hpp"

namespace tamsket {

// Replaces `path` with `data` so that a crash leaves either the old or the new contents:
// temp file in the same folder, write all, fsync, rename, fsync the folder. The temp file's
// name (".tmp-" and 16 hex digits) is as long whatever the final name, so any name that
// fits the folder can be written. Stale temp files of earlier runs in that folder are swept
// first (sweep_stale_temp_files).
Result<void> atomic_write(const std::filesystem::path& path, std::string_view data, mode_t mode = 0644);

// How old a temp file must be before it counts as a crash leftover; a live write takes
// moments, not minutes.
inline constexpr std::chrono::seconds kStaleTempAge{5 * 60};

// True for the names of atomic_write's temp files, present and past forms: ".tmp-{16 hex}",
// "{name}.tmp-{16 hex}" and the image writer's ".~part-{16 hex}".
bool is_temp_file_name(std::string_view name);

// Deletes the regular files in `dir` (not below it) named by is_temp_file_name whose last
// change is at least `min_age` old. Best effort: what cannot be read or removed stays.
// Returns how many were removed.
std::size_t sweep_stale_temp_files(const std::filesystem::path& dir, std::chrono::seconds min_age = kStaleTempAge);

// create_directories with the OS error text on failure.
Result<void> create_dirs(const std::filesystem::path& path);

// mkdir -p that reports what the failing mkdir reported, e.g. EEXIST for a file in the
// way; an existing folder is success. New folders get 0777 less the umask.
Result<void> create_dir_all(const std::filesystem::path& path);

// Writes all of `data` to an open descriptor, retrying short writes and EINTR.
Result<void> write_all(int fd, std::string_view data);

// The cause given when a FIFO, socket or device stands where a file belongs.
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

inline constexpr std::size_t kNoSizeLimit = SIZE_MAX;

// "File is larger than {limit}", the cause given when a bounded read reaches its limit.
std::string file_too_large_text(std::size_t max_bytes);

// Opens a file whose contents are to be read or written, never blocking on what is there:
// a FIFO, socket or device is refused with kNotARegularFile and left alone. A folder is
// let through so that reading it fails with the system's own text. O_TRUNC in `flags` is
// applied only once the file is known to be a regular one. The descriptor is CLOEXEC.
Result<int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// The same, failing with the errno of the open for callers that act on it (a file that is
// certainly gone, say); 0 stands for kNotARegularFile.
std::expected<int, int> open_regular_file_errno(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// Reads a whole regular file (open_regular_file); a file longer than `max_bytes` fails
// with file_too_large_text.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes = kNoSizeLimit);

// Reads an open descriptor to its end (it stays open); sized from fstat when it is a file.
Result<std::string> read_fd_to_end(int fd, std::size_t max_bytes = kNoSizeLimit);

// The same, keeping the errno of a failure for callers that act on it (EFBIG past the limit).
std::expected<std::string, int> read_fd_to_end_errno(int fd, std::size_t max_bytes = kNoSizeLimit);

}  // namespace tamsket
