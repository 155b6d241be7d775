/*
 * Stores, loads, lists and deletes texts, each in its own file in a cache folder under the data
 * folder. Load, save and delete first pass the key through check_cache_key, since key_path joins
 * it to the folder unchecked and a slash could lead elsewhere. Only save creates the folder; the
 * others treat a missing folder or file as nothing there, not as an error. Failures come back with
 * a prefix naming the step that failed.
 */
#include "modules/online_tests/cache_files.hpp"

#include <cerrno>

#include <dirent.h>
#include <unistd.h>

#include <fmt/format.h>

#include "modules/online_tests/image_naming.hpp"
#include "support/fs.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::online_tests {
namespace {

// Callers check the key first. The suffix is appended to the whole key, so "a.b" becomes
// "a.b.json".
std::filesystem::path key_path(const std::filesystem::path& data_dir, std::string_view key) {
  return data_dir / kCacheFolder / (std::string(key) + ".json");
}

}  // namespace

Result<void> check_cache_key(std::string_view key) {
  // The explicit length 2 keeps the NUL in the search set; built from the bare literal, the view
  // would end before it. A NUL in a key would cut the path short at the system call.
  if (key == "." || key == ".." || key.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return fail("Invalid cache key: it must be a plain file name");
  return {};
}

Result<std::vector<std::string>> get_all_cache_keys(const std::filesystem::path& data_dir) {
  log::info("📋 [CACHE] Getting all cache keys");
  const auto folder = data_dir / kCacheFolder;
  // Before the first save there is no folder, and that lists as no keys.
  if (!path_exists(folder)) return std::vector<std::string>{};
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return fail(fmt::format("Failed to read cache directory: {}", last_os_error().message));
  std::vector<std::string> keys;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name(entry->d_name);
    // Names that are not UTF-8 are left out, so every listed key is valid text.
    if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
    // The 5 is the length of ".json": "a.b.json" lists as "a.b", the key that load takes for that
    // file. Files with other endings are passed over.
    if (name.ends_with(".json")) keys.emplace_back(name.substr(0, name.size() - 5));
  }
  ::closedir(dir);
  log::info("📋 [CACHE] ✅ Found {} cache keys", keys.size());
  return keys;
}

Result<std::optional<std::string>> load_cache_from_file(const std::filesystem::path& data_dir, std::string_view key) {
  if (auto ok = check_cache_key(key); !ok) return std::unexpected(ok.error());
  log::info("📂 [CACHE] Loading from file: {}", key);
  const auto path = key_path(data_dir, key);
  if (!path_exists(path)) {
    log::info("📂 [CACHE] File not found: {}", key);
    // No value means no file; an existing empty file gives an empty string instead.
    return std::optional<std::string>{};
  }
  auto text = read_file(path);
  if (!text) return fail(fmt::format("Failed to read cache file: {}", text.error().message));
  // A file with invalid UTF-8 is an error, not a miss, so the caller can tell damaged text from
  // absent text.
  if (!is_valid_utf8(*text)) return fail("Failed to read cache file: stream did not contain valid UTF-8");
  log::info("📂 [CACHE] ✅ Loaded from file: {} ({} bytes)", key, text->size());
  return std::optional<std::string>(std::move(*text));
}

Result<void> save_cache_to_file(const std::filesystem::path& data_dir, std::string_view key, std::string_view value) {
  if (auto ok = check_cache_key(key); !ok) return ok;
  log::info("💾 [CACHE] Saving to file: {}", key);
  // Must come before the write, which needs the folder to exist.
  if (auto made = create_dirs(data_dir / kCacheFolder); !made)
    return fail(fmt::format("Failed to create cache directory: {}", made.error().message));
  // Replaced whole, so a concurrent load sees the old text or the new one.
  if (auto w = atomic_write(key_path(data_dir, key), value); !w)
    return fail(fmt::format("Failed to write cache file: {}", w.error().message));
  log::info("💾 [CACHE] ✅ Saved to file: {} ({} bytes)", key, value.size());
  return {};
}

Result<void> delete_cache_file(const std::filesystem::path& data_dir, std::string_view key) {
  if (auto ok = check_cache_key(key); !ok) return ok;
  log::info("🗑️  [CACHE] Deleting file: {}", key);
  const auto path = key_path(data_dir, key);
  // Deleting a key that has no file succeeds, so repeating a delete does no harm.
  if (!path_exists(path)) return {};
  if (::unlink(path.c_str()) != 0) return fail(fmt::format("Failed to delete cache file: {}", last_os_error().message));
  log::info("🗑️  [CACHE] ✅ Deleted file: {}", key);
  return {};
}

// A path may hold any bytes, so it is made valid UTF-8 first; the JSON form then adds the quotes
// and escapes quotes and control characters, keeping it on one log line.
std::string quoted_path(const std::filesystem::path& p) { return to_json_text(Json(lossy_utf8(p.native()))); }

}  // namespace tamsket::online_tests
