#pragma once
// The local copies of question and option images, one folder per user and test under
// {app data}/27012022, and the lookup the interface uses to show them offline.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "modules/online_tests/test_records.hpp"
#include "support/error.hpp"
#include "support/http.hpp"

namespace tamsket::online_tests {

inline constexpr std::string_view kImageCacheFolder = "27012022";
// Inside the cache folder: one folder of logos per user.
inline constexpr std::string_view kLogoFolder = "school-logos";
inline constexpr long kImageTimeoutMs = 30'000;
// No single image or logo is allowed to fill memory.
inline constexpr std::uint64_t kMaxImageBytes = 128ull << 20;

// The error lead-ins of one kind of download.
struct DownloadTexts {
  std::string_view download;  // no response
  std::string_view write;     // the file could not be written
};
inline constexpr DownloadTexts kImageTexts{"Failed to download: {}", "Failed to write file: {}"};
inline constexpr DownloadTexts kLogoTexts{"Failed to download logo: {}", "Failed to write logo file: {}"};

// GETs `url` and stores the body at `path`. The body is written atomically (a temporary
// name, then renamed into place), so a partial download never counts as cached.
// Returns the body length.
Result<std::size_t> download_to_file(const std::string& url, const std::filesystem::path& path,
                                     const HttpSettings& base, const DownloadTexts& texts);

// The cached copy of `address` in `folder`, downloading it first when nothing is there.
// Returns the path as text.
Result<std::string> download_image_with_cache(const std::string& address, const std::filesystem::path& folder,
                                              const HttpSettings& base);

// The image addresses of an "otq_blob"/"oto_blob" text: a JSON array of texts, else none.
std::vector<std::string> image_addresses(std::string_view blob);

// Downloads the images of every test with details, one at a time; single failures are
// skipped. Fails only when the user's folder cannot be used.
Result<void> process_test_images(const std::filesystem::path& data_dir, const TestList& tests,
                                 const std::string& user_id, const HttpSettings& base);

// At start-up: stale temp files (a crash mid-write) in the folders the online tests write,
// which may never be written again: the data folder, the cache folder, every user's logo
// folder and every test's image folder.
void sweep_crash_leftovers(const std::filesystem::path& data_dir);

// The path of the cached copy of `s3_url` for that user and test, or nullopt.
std::optional<std::string> find_cached_image(const std::filesystem::path& data_dir, std::string_view s3_url,
                                             std::string_view user_id, std::string_view test_id);

}  // namespace tamsket::online_tests
