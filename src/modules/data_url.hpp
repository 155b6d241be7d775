#pragma once
// A local file as a "data:{type};base64,{content}" URL for a page to use as a source.
#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

inline constexpr std::string_view kFileDoesNotExist = "File does not exist";
// The command runs on the window's thread and the page gets about 4/3 of this back.
inline constexpr std::size_t kMaxDataUrlFileBytes = 32 * 1024 * 1024;

// Image media type by the file name's extension; everything else is "image/jpeg".
std::string_view data_url_media_type(std::string_view path);

// Leading "file://" prefixes are dropped; nothing else of the path changes.
Result<std::string> read_file_as_data_url(std::string_view path);

}  // namespace tamsket
