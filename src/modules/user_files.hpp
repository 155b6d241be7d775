#pragma once
// Plain file access for the web view. Each operation answers its command's own text on
// failure: the lead-in followed by the system's cause.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tamsket {

// Entry names in the order the system lists them, "." and ".." left out, lossy UTF-8.
Result<std::vector<std::string>> list_directory(const std::string& path);
// The folder and its missing parents; an existing folder is success.
Result<void> create_directory(const std::string& path);
// Whether the path's metadata can be read, links followed. Never fails.
bool file_exists(const std::string& path);
// Removes a file or a link itself; never a folder.
Result<void> delete_file(const std::string& path);
// Creates or truncates, then writes the bytes exactly; parents are not created. Only a
// regular file is written: a FIFO, socket or device is refused and left alone.
Result<void> write_text_file(const std::string& path, std::string_view contents);
// The page gets the whole text back as one string.
inline constexpr std::size_t kMaxTextFileBytes = 64 * 1024 * 1024;

// The whole file, which must be UTF-8 and at most kMaxTextFileBytes long.
Result<std::string> read_text_file(const std::string& path);

}  // namespace tamsket
