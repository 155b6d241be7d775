/*
 * Answers the path commands: run_path_command checks the JSON arguments, hands the text to a
 * posix_path function and wraps the outcome as JSON or an error text. normalize, join and resolve
 * all rely on fold for "." and "..", while dirname and basename trim trailing slashes first. Base
 * folders are looked up separately and reach the commands through PathEnv, where an empty path
 * marks a folder that was not found.
 */
#include "modules/shell_plugins/path_commands.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pwd.h>
#include <unistd.h>

#include "lib/app_handle.hpp"
#include "support/text.hpp"

namespace tamsket {

namespace posix_path {
namespace {

// The names of `path` with "." and empty names gone and ".." folded; ".." that climbs above
// the start is kept only when `above_root`.
std::string fold(std::string_view path, bool above_root) {
  // These views point into `path`, so the result is built before the function returns.
  std::vector<std::string_view> names;
  std::size_t i = 0;
  // `<=` lets the last name through when no slash follows it; `i` then becomes size + 1 and ends
  // the loop.
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view name = path.substr(i, slash - i);
    i = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // A kept ".." cannot be cancelled by another: "a/../../b" drops "a", keeps the second ".."
      // and gives "../b" when `above_root`, else "b".
      if (!names.empty() && names.back() != "..") {
        names.pop_back();
      } else if (above_root) {
        names.push_back(name);
      }
      continue;
    }
    names.push_back(name);
  }
  std::string out;
  for (auto n : names) {
    if (!out.empty()) out.push_back('/');
    out.append(n);
  }
  return out;
}

// Stops at one character so that "///" becomes "/" and the root is not lost.
std::string_view strip_trailing(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool abs = is_absolute(path);
  // fold loses both the leading and the trailing slash, so both are noted here and put back below.
  bool trailing = path.back() == '/';
  std::string out = fold(path, !abs);
  // Nothing left means the root or the current folder: "/.." gives "/", "a/../" gives "./" and
  // "a/.." gives ".".
  if (out.empty()) return abs ? "/" : trailing ? "./" : ".";
  if (trailing) out.push_back('/');
  return abs ? "/" + out : out;
}

// A later part that starts with "/" does not restart the path: {"a", "/b"} becomes "a//b" and then
// "a/b".
std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined += p;
  }
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  bool abs = false;
  // Walks from the last part to the first, with index 0 standing for `cwd`, and stops at the first
  // absolute one. {"/x", "a", "../b"} builds "/x/a/../b/", which folds to "x/b" and returns
  // "/x/b"; `cwd` is not used.
  for (std::size_t i = parts.size() + 1; i-- > 0 && !abs;) {
    std::string_view p = i == 0 ? cwd : std::string_view(parts[i - 1]);
    if (p.empty()) continue;
    resolved = std::string(p) + "/" + resolved;
    abs = is_absolute(p);
  }
  // If even `cwd` is relative or empty, the result stays relative and leading ".." names are kept.
  std::string out = fold(resolved, !abs);
  if (abs) return "/" + out;
  return out.empty() ? "." : out;
}

std::string dirname(std::string_view path) {
  path = strip_trailing(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at 0 is the root and must stay, so "/a" gives "/". The second strip handles doubled
  // slashes: "a//b" leaves "a/", then "a".
  path = strip_trailing(path.substr(0, slash == 0 ? 1 : slash));
  return std::string(path);
}

std::string basename(std::string_view path, std::string_view ext) {
  path = strip_trailing(path);
  if (path == "/") return "";
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
  return std::string(name);
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  auto dot = name.rfind('.');
  // ".." needs its own test because its last dot is at 1, not 0.
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot);
}

}  // namespace posix_path

namespace {

// A relative or empty HOME is passed over for the user database entry; an empty path comes back
// when neither is absolute.
std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

std::filesystem::path or_empty(const Result<std::filesystem::path>& r) { return r ? *r : std::filesystem::path(); }

// The first element that is not a string fails the whole list.
std::expected<std::vector<std::string>, std::string> text_list(const Args& args, std::string_view key) {
  auto v = args.any(key);
  if (!v) return std::unexpected(v.error());
  if (!v->is_array()) return std::unexpected(args.invalid(key, invalid_type_text(*v, "an array of paths")));
  std::vector<std::string> out;
  for (const auto& p : *v) {
    if (!p.is_string()) return std::unexpected(args.invalid(key, invalid_type_text(p, "a path")));
    out.push_back(p.get<std::string>());
  }
  return out;
}

// Points into `d`, so the result is valid only as long as `d` is. The names must match
// kBaseDirectories, which the error for an unknown name lists.
const std::filesystem::path* base_folder(const BaseDirectories& d, std::string_view code) {
  if (code == "appData") return &d.app_data;
  if (code == "appConfig") return &d.app_config;
  if (code == "appCache") return &d.app_cache;
  if (code == "appLocalData") return &d.app_local_data;
  if (code == "home") return &d.home;
  if (code == "temp") return &d.temp;
  if (code == "resource") return &d.resource;
  return nullptr;
}

}  // namespace

BaseDirectories current_base_directories() {
  BaseDirectories d;
  d.app_data = or_empty(default_app_data_dir());
  d.app_config = or_empty(default_app_config_dir());
  d.app_cache = or_empty(resolve_user_dir("XDG_CACHE_HOME", ".cache", kAppIdentifier));
  d.app_local_data = d.app_data;  // one data folder on this platform
  d.home = home_folder();
  const char* tmp = std::getenv("TMPDIR");
  d.temp = tmp && *tmp == '/' ? tmp : "/tmp";
  // With an error code a failed read does not throw; `resource` just stays empty.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) d.resource = exe.parent_path();
  return d;
}

CommandResult run_path_command(const std::string& c, const Args& args, const PathEnv& env) {
  if (c == "join" || c == "resolve") {
    auto parts = text_list(args, "paths");
    if (!parts) return err_text(parts.error());
    return ok_json(Json(c == "join" ? posix_path::join(*parts) : posix_path::resolve(*parts, env.cwd)));
  }
  if (c == "resolve_directory") {
    auto code = args.any("directory");
    if (!code) return err_text(code.error());
    if (!code->is_string()) return err_text(args.invalid("directory", invalid_type_text(*code, "a base folder name")));
    const auto& name = code->get_ref<const std::string&>();
    const auto* base = base_folder(env.dirs, name);
    if (!base) {
      return err_text(fmt::format("unknown base folder \"{}\": expected one of {}", name,
                                  fmt::join(kBaseDirectories, ", ")));
    }
    if (base->empty()) return err_text(fmt::format("the {} folder cannot be found", name));
    auto sub = args.optional_text("path");
    if (!sub) return err_text(sub.error());
    // JSON text must be UTF-8, while a folder name on disk may hold other bytes.
    std::string folder = lossy_utf8(base->string());
    // An absent and an empty `path` both give the bare folder; `**sub` is reached only when there
    // is text.
    return ok_json(Json(sub->value_or("").empty() ? posix_path::normalize(folder)
                                                   : posix_path::join({folder, **sub})));
  }
  if (c == "basename" || c == "dirname" || c == "extname" || c == "is_absolute" || c == "normalize") {
    auto path = args.text("path");
    if (!path) return err_text(path.error());
    if (c == "dirname") return ok_json(Json(posix_path::dirname(*path)));
    if (c == "extname") return ok_json(Json(posix_path::extname(*path)));
    if (c == "is_absolute") return ok_json(Json(posix_path::is_absolute(*path)));
    if (c == "normalize") return ok_json(Json(posix_path::normalize(*path)));
    // Only basename gets this far, so a bad `ext` cannot fail the other four commands.
    auto ext = args.optional_text("ext");
    if (!ext) return err_text(ext.error());
    return ok_json(Json(posix_path::basename(*path, ext->value_or(""))));
  }
  return err_text(fmt::format("unknown command plugin:path|{}", c));
}

}  // namespace tamsket
