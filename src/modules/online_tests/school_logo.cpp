/*
 * Keeps one logo file per user and removes it on request. cache_school_logo checks the user id,
 * makes the folder, returns the file if it is there and otherwise fetches it through
 * download_to_file; delete_school_logo removes the folder, which makes the next call download
 * again. Both get the folder from logo_folder, so they agree on the place.
 */
#include "modules/online_tests/school_logo.hpp"

#include <fmt/format.h>

#include "modules/online_tests/cache_files.hpp"
#include "modules/online_tests/image_cache.hpp"
#include "modules/online_tests/image_naming.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::online_tests {
namespace {

// Joins the id unchecked, so callers must pass it through is_plain_folder_name first.
std::filesystem::path logo_folder(const std::filesystem::path& data_dir, std::string_view user_id) {
  return data_dir / kCacheFolder / kLogoFolder / std::string(user_id);
}

}  // namespace

Result<std::string> cache_school_logo(const std::filesystem::path& data_dir, const std::string& logo_url,
                                      std::string_view user_id, const HttpSettings& base) {
  log::info("🏫 [SCHOOL LOGO] Caching logo for user {}", user_id);
  log::info("   URL: {}", logo_url);
  if (!is_plain_folder_name(user_id)) return fail("Invalid user id: it cannot name a logo folder");
  const auto folder = logo_folder(data_dir, user_id);
  if (auto made = create_dirs(folder); !made)
    return fail(fmt::format("Failed to create logos directory: {}", made.error().message));
  // The extension is taken from the object key, so a query does not end up in it; a logo without
  // one is stored as "png".
  const auto extension = path_extension(extract_s3_object_key(logo_url)).value_or("png");
  // The name does not depend on the rest of the URL: a new address with the same extension finds
  // the old file until delete_school_logo has run.
  const auto path = folder / ("school_logo." + extension);
  if (path_exists(path)) {
    log::info("✅ [CACHE HIT] Logo already cached");
    log::info("   Path: {}", quoted_path(path));
    return lossy_utf8(path.native());
  }
  log::info("⬇️  [DOWNLOADING] School logo");
  auto size = download_to_file(logo_url, path, base, kLogoTexts);
  if (!size) return std::unexpected(size.error());
  log::info("💾 [SAVED] Logo cached successfully");
  log::info("   Size: {} bytes", *size);
  log::info("   Path: {}", quoted_path(path));
  return lossy_utf8(path.native());
}

Result<void> delete_school_logo(const std::filesystem::path& data_dir, std::string_view user_id) {
  log::info("🗑️ [SCHOOL LOGO] Deleting logo for user {}", user_id);
  // An empty id would name the folder of every user's logo.
  if (!is_plain_folder_name(user_id)) return fail("Invalid user id: it cannot name a logo folder");
  const auto folder = logo_folder(data_dir, user_id);
  if (!path_exists(folder)) {
    log::info("   No logo directory found for user {}", user_id);
    return {};
  }
  std::error_code ec;
  // With an error code a filesystem failure comes back as a value, which the next line turns into
  // the error text.
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail(fmt::format("Failed to delete logo directory: {}", os_error_text(ec.value())));
  log::info("✅ [DELETED] School logo cache cleared for user {}", user_id);
  return {};
}

}  // namespace tamsket::online_tests
