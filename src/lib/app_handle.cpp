/*
 * Works out the per-user data and config folders from the environment; it builds paths only and
 * creates nothing on disk.
 */
#include "lib/app_handle.hpp"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace tamsket {
namespace {

std::filesystem::path home_dir() {
  // An empty HOME counts as unset, and the user database is asked next.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

Result<std::filesystem::path> resolve_user_dir(const char* xdg_var, std::string_view home_fallback,
                                               std::string_view app_id) {
  std::filesystem::path base;
  // A relative value is ignored like an unset one. With HOME=/home/u and no XDG_DATA_HOME, the
  // data folder is /home/u/.local/share plus the identifier.
  if (const char* v = std::getenv(xdg_var); v && *v == '/') {
    base = v;
  } else {
    auto home = home_dir();
    if (home.empty()) return fail("unknown path");
    base = home / home_fallback;
  }
  return base / app_id;
}

Result<std::filesystem::path> default_app_data_dir() {
  return resolve_user_dir("XDG_DATA_HOME", ".local/share", kAppIdentifier);
}

Result<std::filesystem::path> default_app_config_dir() {
  return resolve_user_dir("XDG_CONFIG_HOME", ".config", kAppIdentifier);
}

}  // namespace tamsket
