/*
 * Keeps local copies of question and option images on disk and finds them again.
 * process_test_images walks the tests, takes the addresses out of the question and option blobs
 * and hands them to download_image_with_cache, which asks image_name for the file name and calls
 * download_to_file only when nothing has that name. find_cached_image derives the name from the
 * address in the same way and scans the test's folder for it. There is no index: the folder tree
 * and the file names are the only state, so the writing and the looking side must build paths from
 * the same constants and ids.
 */
#include "modules/online_tests/image_cache.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "modules/online_tests/cache_files.hpp"
#include "modules/online_tests/image_naming.hpp"
#include "support/fs.hpp"
#include "support/http_status.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::online_tests {
namespace {

// A native path is raw bytes, while the callers hand out text, so the path goes through the UTF-8
// conversion before it is returned.
std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

// Quoted form of a path for diagnostics.

}  // namespace

Result<std::size_t> download_to_file(const std::string& url, const std::filesystem::path& path,
                                     const HttpSettings& base, const DownloadTexts& texts) {
  // The limits below are set on a copy, so the caller's settings can serve for the next request.
  HttpSettings settings = base;
  settings.user_agent.clear();
  settings.timeout_ms = kImageTimeoutMs;
  settings.max_body_bytes = kMaxImageBytes;
  HttpClient client(settings);
  HttpRequest request;
  request.url = url;
  bool got_head = false;
  long status = 0;
  bool too_large = false;
  std::string body;
  auto r = client.get_stream(
      request,
      [&](const HttpResponse& head) {
        got_head = true;
        status = head.status;
        return status >= 200 && status <= 299;
      },
      [&](std::string_view chunk) {
        // Tested before the append, so body never grows past kMaxImageBytes (128 << 20 = 134217728
        // bytes); a chunk that lands exactly on the limit is still kept.
        if (body.size() + chunk.size() > kMaxImageBytes) {
          too_large = true;
          return false;
        }
        body.append(chunk);
        return true;
      });
  // Tested before r, because a refused status also stops the transfer: the caller then learns the
  // status rather than how the transfer ended.
  if (got_head && (status < 200 || status > 299)) return fail("Server returned status: " + status_text(status));
  if (!r) {
    // got_head separates the two failures: without it no answer came and the caller's own wording
    // is used, with it the body broke off or outgrew the limit.
    if (!got_head) return fail(fmt::format(fmt::runtime(texts.download), r.error().message));
    return fail(fmt::format("Failed to read bytes: {}", too_large ? "response body too large" : r.error().message));
  }
  // Nothing has touched the path before this point, so a failed request leaves an existing file as
  // it was.
  if (auto w = atomic_write(path, body); !w) return fail(fmt::format(fmt::runtime(texts.write), w.error().message));
  return body.size();
}

Result<std::string> download_image_with_cache(const std::string& address, const std::filesystem::path& folder,
                                              const HttpSettings& base) {
  const auto name = image_name(address);
  const auto path = folder / name.file_name;
  // Existence alone is the test; neither size nor content is looked at. The name comes from the
  // URL path without its query, so two addresses that differ only in the query share one file and
  // the second is a hit.
  if (path_exists(path)) {
    log::info("✅ [CACHE HIT] Image already cached");
    log::info("   Key: {}", name.safe_key);
    log::info("   Path: {}", quoted_path(path));
    return path_text(path);
  }
  log::info("⬇️  [DOWNLOADING] New image");
  log::info("   URL: {}", address);
  log::info("   Key: {}", name.safe_key);
  auto size = download_to_file(address, path, base, kImageTexts);
  if (!size) return std::unexpected(size.error());
  log::info("💾 [SAVED] Image cached successfully");
  log::info("   Size: {} bytes", *size);
  log::info("   Path: {}", quoted_path(path));
  return path_text(path);
}

std::vector<std::string> image_addresses(std::string_view blob) {
  // The record reader turns a null blob into empty text, so this is the ordinary case of a
  // question without images, not a parse failure.
  if (blob.empty()) return {};
  auto parsed = parse_json(blob);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::string> out;
  for (const auto& v : *parsed) {
    // One element of another type discards the whole list: ["a", 1] gives no addresses, not just
    // "a".
    if (!v.is_string()) return {};
    out.push_back(v.get<std::string>());
  }
  return out;
}

Result<void> process_test_images(const std::filesystem::path& data_dir, const TestList& tests,
                                 const std::string& user_id, const HttpSettings& base) {
  // The id becomes a path component, so it is checked before any folder is made; ".." or a '/'
  // would move the folder elsewhere.
  if (!is_plain_folder_name(user_id)) return fail("Invalid user id: it cannot name an image folder");
  const auto user_dir = data_dir / kImageCacheFolder / user_id;
  if (auto made = create_dirs(user_dir); !made)
    return fail(fmt::format("Failed to create image directory: {}", made.error().message));
  auto fetch_all = [&](std::string_view blob, const std::filesystem::path& folder) {
    for (const auto& address : image_addresses(blob)) {
      // image_name would give such text a Base64 name, but there is no URL to request, so it is
      // passed over here.
      if (!url_path(address)) continue;
      (void)download_image_with_cache(address, folder, base);  // a failed image is retried next time
    }
  };
  for (const auto& test : tests) {
    if (!test.details) continue;
    // A test id that cannot name a folder costs only that test, whereas an unusable user id ends
    // the whole call.
    if (!is_plain_folder_name(test.overview.ot_id)) continue;
    const auto folder = user_dir / test.overview.ot_id;
    (void)create_dirs(folder);  // on failure every download below fails on its own
    // Everything of one test shares its folder, so an address repeated in an option is a cache hit
    // once its first download has succeeded.
    for (const auto& q : test.details->questions) {
      fetch_all(q.question.otq_blob, folder);
      for (const auto& option : q.options) fetch_all(option.oto_blob, folder);
    }
  }
  return {};
}

void sweep_crash_leftovers(const std::filesystem::path& data_dir) {
  namespace fs = std::filesystem;
  // A lambda cannot name itself, so it receives itself as self. depth counts the folder levels
  // still to descend: at 1 each child folder is swept, above that each child is walked with depth
  // - 1.
  auto sweep_children = [](const fs::path& dir, int depth, auto& self) -> void {
    std::error_code ec;
    // The error code form does not throw on a filesystem error: a missing folder sets ec and the
    // loop body never runs.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      // is_directory follows links, so the second test is what keeps the walk from leaving the
      // tree through a linked folder.
      if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
      if (depth == 1)
        sweep_stale_temp_files(it->path());
      else
        self(it->path(), depth - 1, self);
    }
  };
  sweep_stale_temp_files(data_dir);
  sweep_stale_temp_files(data_dir / kCacheFolder);
  // Logos lie one level down, in one folder per user; images lie two levels down, user and then
  // test, hence depth 1 here and 2 below.
  sweep_children(data_dir / kCacheFolder / kLogoFolder, 1, sweep_children);
  sweep_children(data_dir / kImageCacheFolder, 2, sweep_children);
}

std::optional<std::string> find_cached_image(const std::filesystem::path& data_dir, std::string_view s3_url,
                                             std::string_view user_id, std::string_view test_id) {
  log::info("🔍 [FIND_CACHED_IMAGE] Searching for cached image:");
  log::info("  S3 URL: {}", s3_url);
  log::info("  User ID: {}", user_id);
  log::info("  Test ID: {}", test_id);
  // Both ids are joined into the search path, so they must pass the same check as when the folder
  // was made.
  if (!is_plain_folder_name(user_id) || !is_plain_folder_name(test_id)) return std::nullopt;
  const auto folder = data_dir / kImageCacheFolder / user_id / test_id;
  log::info("  Search folder: {}", quoted_path(folder));
  if (!path_exists(folder)) {
    log::warn("  ⚠️  Folder does not exist!");
    return std::nullopt;
  }
  const auto name = image_name(s3_url);
  log::info("  Extracted object key: {}", name.key);
  log::info("  Expected extension: {}", name.extension);
  log::info("  Object key without extension: {}", name.stem);
  log::info("  Safe object key (for comparison): {}", name.safe_key);
  log::info("  Looking for filename: {}", name.file_name);

  if (DIR* dir = ::opendir(folder.c_str())) {
    log::info("  📁 Scanning directory...");
    std::int32_t examined = 0;
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(dir)) {
      // The view points into the directory entry, which the next readdir may overwrite; path and
      // stem below are copies.
      const std::string_view file(entry->d_name);
      if (file == "." || file == "..") continue;
      if (!is_valid_utf8(file)) continue;
      const auto path = folder / std::string(file);
      struct stat st;
      // stat follows links, so a link to a regular file counts, while folders and broken links are
      // passed over.
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ++examined;
      // The entry's stem: its name less its own extension and the '.' before it.
      std::string stem(file);
      // For "a_b.png" the extension is "png", so 7 - 3 - 1 = 3 characters remain: "a_b". A name
      // without an extension is compared whole.
      if (auto ext = path_extension(file); ext && stem.size() > ext->size() &&
                                           stem.ends_with("." + *ext))
        stem.resize(stem.size() - ext->size() - 1);
      log::info("    Checking file #{}: {} (key: {})", examined, file, stem);
      // Only the stem is compared, so "a_b.jpg" also answers a search that expects "a_b.png"; with
      // several such files the first in directory order wins.
      if (stem == name.safe_key) {
        log::info("  ✅ MATCH FOUND! Cached image at: {}", path_text(path));
        found = path_text(path);
        // Leaves the loop instead of returning, so that closedir below still runs.
        break;
      }
    }
    ::closedir(dir);
    if (found) return found;
    log::info("  ❌ Image not found after checking {} files", examined);
  } else {
    log::warn("  ❌ Failed to read directory");
  }
  log::info("  ❌ Image not found in cache");
  log::info("  🔄 Checking for legacy double-extension format...");
  // A file "a_b.png.png" has the stem "a_b.png", which the scan above does not match to the key
  // "a_b"; it needs this direct test, which also runs when the folder could not be read.
  const auto legacy = name.safe_key + "." + name.extension + "." + name.extension;
  if (path_exists(folder / legacy)) {
    log::info("  ✅ FOUND legacy format: {}", legacy);
    return path_text(folder / legacy);
  }
  log::info("  ❌ Legacy format also not found");
  return std::nullopt;
}

}  // namespace tamsket::online_tests
