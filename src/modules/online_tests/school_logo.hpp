#pragma once
// One copy of the school's logo per user: {app data}/cache/school-logos/{user}/school_logo.{ext}.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/http.hpp"

namespace tamsket::online_tests {

// The logo file's path as text, downloading it when no file is there yet.
Result<std::string> cache_school_logo(const std::filesystem::path& data_dir, const std::string& logo_url,
                                      std::string_view user_id, const HttpSettings& base);
// Removes the user's logo folder; a missing folder is no error.
Result<void> delete_school_logo(const std::filesystem::path& data_dir, std::string_view user_id);

}  // namespace tamsket::online_tests
