#pragma once
// Named texts on disk: one file "{key}.json" per key in {app data}/cache.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace tamsket::online_tests {

inline constexpr std::string_view kCacheFolder = "cache";

// A key names one file of the cache folder: no '/', no NUL, not "." or "..".
// The error is the refusal text.
Result<void> check_cache_key(std::string_view key);

// Every error below is the full text the command fails with.
Result<std::vector<std::string>> get_all_cache_keys(const std::filesystem::path& data_dir);
Result<std::optional<std::string>> load_cache_from_file(const std::filesystem::path& data_dir, std::string_view key);
Result<void> save_cache_to_file(const std::filesystem::path& data_dir, std::string_view key, std::string_view value);
Result<void> delete_cache_file(const std::filesystem::path& data_dir, std::string_view key);

// A path as the cache's log lines show it: a JSON string of its text.
std::string quoted_path(const std::filesystem::path& p);

}  // namespace tamsket::online_tests
