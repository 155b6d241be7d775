#pragma once
// The user's Downloads folder: saving generated files there under a cleaned, unused name,
// and showing a saved file's folder with the desktop opener.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

inline constexpr std::string_view kNoDownloadsFolder = "There's no Downloads folder on this computer.";
inline constexpr std::string_view kKindNotAllowed = "That kind of file can't be saved.";
inline constexpr std::string_view kNotSaved = "The file couldn't be saved.";
inline constexpr std::string_view kNotInDownloads = "That file isn't in the Downloads folder any more.";
inline constexpr std::size_t kDownloadStemLimit = 150;
// The longest file name the file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr int kLastDownloadNumber = 9999;

// Where the Downloads folder is looked up: the home folder and XDG_CONFIG_HOME.
struct UserDirsEnv {
  std::optional<std::filesystem::path> home;  // none when the user has no home folder
  std::optional<std::string> xdg_config_home;

  // HOME (or the password entry) and XDG_CONFIG_HOME of this process.
  static UserDirsEnv from_process();
};

// The download entry of user-dirs.dirs, else "Downloads" in the home folder.
// Whether the folder exists is not tested.
Result<std::filesystem::path> downloads_folder(const UserDirsEnv& env);

// The wanted name reduced to a plain "stem.ext" with an allowed extension, short enough in
// bytes to be created, also with a number added.
Result<std::string> download_file_name(std::string_view wanted);

// Decodes the content and writes it under the first free name, "x.pdf", "x (2).pdf", ...
// Answers the saved file's path as text.
Result<std::string> save_to_downloads(const UserDirsEnv& env, std::string_view file_name,
                                      std::string_view base64_data);

// Starts `opener` on the folder of a file inside the Downloads folder and returns without
// waiting; the child is reaped in the background.
Result<void> show_in_folder(const UserDirsEnv& env, std::string_view path,
                            const std::string& opener = "xdg-open");

}  // namespace tamsket
