#pragma once
// How an image address becomes a file name in the image cache, shared by the download task,
// the lookup and the school logo, so that all three meet on the same name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsket::online_tests {

// The path of `text` parsed as an absolute URL (WHATWG URL parsing), serialised
// percent-encoded, without query and fragment; the opaque path for URLs without a
// hierarchical one. nullopt when `text` is not an absolute URL.
std::optional<std::string> url_path(std::string_view text);

// The URL path without its leading '/'s, or the padded Base64 of the text when it is no URL.
std::string extract_s3_object_key(std::string_view address);

// The extension of the last component of a '/'-separated path (trailing '/' ignored):
// the text after its last '.', unless that '.' is the component's first character.
std::optional<std::string> path_extension(std::string_view path);
// The path cut right after its last component's name, less that extension and its '.'.
std::string path_stem(std::string_view path);

// Every character other than a letter, a digit, '-', '_' or '.' becomes one '_'.
std::string safe_object_key(std::string_view stem);

struct ImageName {
  std::string key;
  std::string extension;  // `default_extension` when the key has none
  std::string stem;
  std::string safe_key;
  std::string file_name;  // safe key '.' extension
};
ImageName image_name(std::string_view address, std::string_view default_extension = "jpg");

// A user id or test id may name a folder: not empty, not "." or "..", no '/', '\' or NUL.
bool is_plain_folder_name(std::string_view name);

// Something is at `path` (links followed); any error counts as nothing.
bool path_exists(const std::filesystem::path& path);

}  // namespace tamsket::online_tests
