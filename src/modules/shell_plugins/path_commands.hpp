#pragma once
// The path plug-in's commands: text functions on "/"-separated paths (nothing on disk is read)
// and the application's base folders.
//
//   basename {path, ext?}   last name ("" for "/" or ""); `ext` is cut off when the name ends
//                           with it and is longer than it
//   dirname {path}          everything before the last name ("." or "/" when nothing is left)
//   extname {path}          from the last "." of the last name; "" when the name starts with
//                           its only "." or has none
//   is_absolute {path}      starts with "/"
//   join {paths}            the non-empty parts joined by "/", then normalised ("." for none)
//   normalize {path}        "." and empty names dropped, ".." folded (kept at the front of a
//                           relative path, dropped at "/"), one trailing "/" kept
//   resolve {paths}         from the last absolute part (else the working folder), normalised,
//                           no trailing "/"
//   resolve_directory {directory, path?}
//                           the base folder named by `directory` (see kBaseDirectories),
//                           joined with `path` as `join` does
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.hpp"

namespace tamsket {

namespace posix_path {
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view ext = {});
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);
}  // namespace posix_path

// The base folders a page may name; a folder that cannot be found is empty.
struct BaseDirectories {
  std::filesystem::path app_data;        // "appData"
  std::filesystem::path app_config;      // "appConfig"
  std::filesystem::path app_cache;       // "appCache"
  std::filesystem::path app_local_data;  // "appLocalData"
  std::filesystem::path home;            // "home"
  std::filesystem::path temp;            // "temp"
  std::filesystem::path resource;        // "resource": the folder of the program
};

inline constexpr std::array<std::string_view, 7> kBaseDirectories = {"appData", "appConfig", "appCache",
                                                                     "appLocalData", "home", "temp", "resource"};

struct PathEnv {
  BaseDirectories dirs;
  std::string cwd;  // for `resolve`
};

// The folders of the running program: XDG data/config/cache folders with the identifier,
// HOME, TMPDIR (else /tmp) and the folder of /proc/self/exe.
BaseDirectories current_base_directories();

CommandResult run_path_command(const std::string& command, const Args& args, const PathEnv& env);

}  // namespace tamsket
