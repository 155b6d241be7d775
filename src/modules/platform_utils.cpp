/*
 * Supplies the fixed platform description, the terminal's shell and the search path for it.
 * get_enhanced_path reads the environment and the home folder, then enhanced_path joins those
 * parts as text without checking that the folders exist.
 */
#include "modules/platform_utils.hpp"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "support/text.hpp"

namespace tamsket {

PlatformInfo get_platform_info() { return PlatformInfo{"linux", "x64", "linux-x64"}; }

ShellCommand get_shell_command() { return ShellCommand{"/bin/bash", {"--login"}}; }

std::optional<std::filesystem::path> user_home_dir() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::filesystem::path(pw->pw_dir);
  return std::nullopt;
}

std::string enhanced_path(std::string_view inherited, const std::optional<std::filesystem::path>& home) {
  // Earlier folders win a lookup, so a system program hides one of the same name in the home
  // folders or inherited PATH.
  std::string out = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/snap/bin";
  if (home) {
    out += ':';
    out += lossy_utf8((*home / ".local/bin").native());
    out += ':';
    out += lossy_utf8((*home / ".npm-global/bin").native());
  }
  if (!inherited.empty()) {
    out += ':';
    out += inherited;
  }
  return out;
}

std::string get_enhanced_path() {
  const char* path = std::getenv("PATH");
  std::string_view inherited = path ? std::string_view(path) : std::string_view();
  // A PATH that is not valid UTF-8 is dropped whole, leaving the system and home folders.
  if (!is_valid_utf8(inherited)) inherited = {};
  return enhanced_path(inherited, user_home_dir());
}

}  // namespace tamsket
