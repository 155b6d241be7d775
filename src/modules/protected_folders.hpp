#pragma once
// Folders of the data folder that hold the program's own files: the file-system commands
// refuse every path that reaches into them, however it is spelled.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

inline constexpr std::string_view kProtectedRefusal = "This file belongs to the app and can't be changed from here.";
inline constexpr std::array<std::string_view, 2> kProtectedFolders = {"ai", "placement_duzivev"};

// The path as the system will reach it: made absolute against the working folder, every
// symbolic link in the part that exists followed (dangling ones too), "." and ".." applied
// where they fall, and the part that does not exist normalised by its text. Never fails.
std::filesystem::path resolved(const std::filesystem::path& path);

// The entry itself: its folder resolved, its last name not followed (what removal acts on).
std::filesystem::path resolved_entry(const std::filesystem::path& path);

// The refusal text when the path lies at or below a protected folder of `data_dir`.
// Without a data folder nothing is protected. `entry_too` also checks `resolved_entry`.
std::optional<std::string> refuse_protected(const Result<std::filesystem::path>& data_dir,
                                            std::string_view path, bool entry_too = false);

}  // namespace tamsket
