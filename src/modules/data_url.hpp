#pragma once
// A local file as a "data:{type};base64,{content}" URL for a page to use as a source.
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

inline constexpr std::string_view kFileDoesNotExist = "File does not exist";
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

// Image media type by the file name's extension; everything else is "image/jpeg".
std::string_view data_url_media_type(std::string_view path);

// Leading "file://" prefixes are dropped; nothing else of the path changes.
Result<std::string> read_file_as_data_url(std::string_view path);

}  // namespace tamsket
